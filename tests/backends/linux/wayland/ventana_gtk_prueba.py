#!/usr/bin/env python3
"""A plain GTK 3 window for the Wayland desktops' tests.

    ventana_gtk_prueba.py APP_ID TITULO

Its app id and title from the arguments, without decorations of its own, and each size the
compositor gives it written as "tam ANCHO ALTO" on descriptor 3. SIGUSR1 changes its title to
"Otro título"; SIGUSR2 opens a modal question dialog over it, "Pregunta".
"""

import os
import signal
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


def retitular():
    ventana.set_title("Otro título")
    return False


def preguntar():
    dialogo = Gtk.MessageDialog(transient_for=ventana, modal=True,
                                message_type=Gtk.MessageType.QUESTION,
                                buttons=Gtk.ButtonsType.YES_NO, text="¿Seguro?")
    dialogo.set_title("Pregunta")
    dialogo.show_all()
    return False


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, retitular)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, preguntar)
ventana.connect("configure-event", al_configurar)
ventana.connect("destroy", Gtk.main_quit)
ventana.show_all()
Gtk.main()
