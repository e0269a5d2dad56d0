#!/usr/bin/python3
"""A GTK 3 window for the Wayland tests: cliente_gtk.py APP_ID TITLE.

The app id is the program name, which GTK hands the compositor as the toplevel's app id. Each
size the window draws itself at is written as "WIDTH HEIGHT" on descriptor 3, where the test
left one open.
"""
import os
import sys

# Descriptor 3 as the test left it, taken before GTK opens any of its own (its Wayland socket
# would take a free 3).
try:
    salida = os.fdopen(3, "w", buffering=1)
except OSError:
    salida = None

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
    print(__doc__.strip())
    sys.exit(0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2)
GLib.set_prgname(sys.argv[1])
ultimo = None


def al_pintar(_reloj):
    global ultimo
    tamano = ventana.get_size()
    if salida and tamano != ultimo:
        ultimo = tamano
        try:
            salida.write(f"{tamano[0]} {tamano[1]}\n")
        except OSError:
            pass


def al_realizar(ventana):
    # After GDK's own handler, which hands the frame to the compositor.
    ventana.get_frame_clock().connect("after-paint", al_pintar)


ventana = Gtk.Window(title=sys.argv[2])
ventana.set_default_size(320, 200)
ventana.connect("destroy", Gtk.main_quit)
ventana.connect("realize", al_realizar)
ventana.show_all()
Gtk.main()
