#!/bin/bash
# In the guest, no display server: tramola-entrada, its test client as the application, a uinput
# keyboard as the user, and the service's virtual keyboard read back (prueba_entrada.cpp says
# what is checked).
set -u
exec "$PRUEBA_ENTRADA" "$ENTRADA" "$CLIENTE_ENTRADA"
