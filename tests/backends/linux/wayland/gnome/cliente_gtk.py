#!/usr/bin/python3
"""A GTK 3 window for the GNOME tests: application id com.quorvane.PruebaGtk, undecorated so that
its size is its frame's. Writes on descriptor 3 "pid N" once shown, then "tamano ANCHO ALTO"
whenever the compositor gives it a new size. With --dialogo it also opens a modal dialog over its
window, as an application's alert is, before saying its pid.

    cliente_gtk.py [--dialogo]
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

if "--help" in sys.argv:
    print(__doc__)
    sys.exit(0)

salida = os.fdopen(3, "w", buffering=1)
ultimo = None


def al_configurar(ventana, evento):
    global ultimo
    tamano = (evento.width, evento.height)
    if tamano != ultimo:
        ultimo = tamano
        salida.write(f"tamano {evento.width} {evento.height}\n")
    return False


def al_activar(app):
    ventana = Gtk.ApplicationWindow(application=app, title="Prueba GTK")
    ventana.set_decorated(False)
    ventana.set_default_size(400, 300)
    ventana.connect("configure-event", al_configurar)
    ventana.show_all()
    if "--dialogo" in sys.argv:
        dialogo = Gtk.MessageDialog(transient_for=ventana, modal=True, text="¿Guardar los cambios?")
        dialogo.add_button("Ahora no", Gtk.ResponseType.CANCEL)
        dialogo.show_all()
    salida.write(f"pid {os.getpid()}\n")


app = Gtk.Application(application_id="com.quorvane.PruebaGtk")
app.connect("activate", al_activar)
app.run([])
