#!/usr/bin/python3
"""A keyboard for a headless GNOME Shell, which has none: a remote-desktop session of Mutter's
(org.gnome.Mutter.RemoteDesktop), whose virtual keyboard gives the seat its keyboard for as long as
this runs. Writes "listo" on descriptor 3 once it has it, and again after each tap of Esc, which
SIGUSR1 asks for.

    teclado_mutter.py
"""
import os
import signal
import sys

from gi.repository import Gio, GLib

if "--help" in sys.argv:
    print(__doc__)
    sys.exit(0)

ESC = 1
MUTTER = "org.gnome.Mutter.RemoteDesktop"
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
ruta = bus.call_sync(MUTTER, "/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", None,
                     GLib.VariantType("(o)"), 0, 5000, None).unpack()[0]


def llamar(metodo, parametros=None):
    bus.call_sync(MUTTER, ruta, MUTTER + ".Session", metodo, parametros, None, 0, 5000, None)


def esc():
    for abajo in (True, False):
        llamar("NotifyKeyboardKeycode", GLib.Variant("(ub)", (ESC, abajo)))


llamar("Start")
salida = os.fdopen(3, "w", buffering=1)
salida.write("listo\n")


def al_pedir():
    esc()
    salida.write("listo\n")
    return GLib.SOURCE_CONTINUE


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, al_pedir)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: bucle.quit())
bucle = GLib.MainLoop()
bucle.run()
