#!/usr/bin/env python3
"""A plain GTK 3 window for the Wayland desktops' tests.

    ventana_gtk_prueba.py APP_ID TITULO

Its app id and title from the arguments, without decorations (its frame is its surface), and
each size the compositor gives it written as "tam ANCHO ALTO" on descriptor 3.
"""

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

salida = os.fdopen(3, "w", buffering=1)
GLib.set_prgname(sys.argv[1])
ventana = Gtk.Window(title=sys.argv[2])
ventana.set_decorated(False)
ventana.set_default_size(400, 300)


def al_configurar(_ventana, evento):
    salida.write(f"tam {evento.width} {evento.height}\n")
    return False


ventana.connect("configure-event", al_configurar)
ventana.connect("destroy", Gtk.main_quit)
ventana.show_all()
Gtk.main()
