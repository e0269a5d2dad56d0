#!/bin/bash
# In the guest, no display server: tramola-entrada, its test client as the application, a uinput
# keyboard as the user, and the service's virtual keyboard read back (prueba_entrada.cpp says
# what is checked). Then the active session through logind, played by python3-dbusmock: a client
# of the active user is let in, one of another user refused, and the first one dropped when
# another user's session becomes the active one.
set -u
"$PRUEBA_ENTRADA" "$ENTRADA" "$CLIENTE_ENTRADA" || exit 1

fallar() {
  echo "mal: $1"
  echo "--- registro del servicio:"
  cat /tmp/sesion.log
  exit 1
}
esperar_en() { # ARCHIVO TEXTO SEGUNDOS
  local hasta=$((SECONDS + $3))
  until grep -q "$2" "$1" 2>/dev/null; do
    [ $SECONDS -lt $hasta ] || return 1
    sleep 0.1
  done
}

bus=$(dbus-daemon --session --fork --print-address=1 --nopidfile) || fallar "dbus-daemon"
DBUS_SYSTEM_BUS_ADDRESS="$bus" python3 -m dbusmock --system --template logind >/tmp/logind.log 2>&1 &
hasta=$((SECONDS + 20))
until busctl --address="$bus" call org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus NameHasOwner s org.freedesktop.login1 2>/dev/null | grep -q true; do
  [ $SECONDS -lt $hasta ] || fallar "dbusmock no sirvió logind"
  sleep 0.2
done
mock() { busctl --address="$bus" call org.freedesktop.login1 /org/freedesktop/login1 \
  org.freedesktop.DBus.Mock "$@" >/dev/null || fallar "dbusmock: $*"; }
mock AddSeat s seat0
mock AddSession ssusb c1 seat0 50000 ana true

DBUS_SYSTEM_BUS_ADDRESS="$bus" "$ENTRADA" --socket /run/entrada-sesion.sock --grupo root \
  --aplicacion "$CLIENTE_ENTRADA" 2>/tmp/sesion.log &
servicio=$!
trap 'kill $servicio 2>/dev/null' EXIT
esperar_en /tmp/sesion.log "listo" 20 || fallar "el servicio no arrancó con logind"

# Users outside any account, in the socket's group (root's, for the test).
setpriv --reuid=50000 --regid=0 --clear-groups "$CLIENTE_ENTRADA" /run/entrada-sesion.sock \
  >/tmp/cliente_ana.log 2>&1 &
ana=$!
esperar_en /tmp/sesion.log "aplicación conectada: uid 50000" 10 ||
  fallar "el cliente del usuario de la sesión activa no entró"
echo "bien: el usuario de la sesión activa entra"

setpriv --reuid=50001 --regid=0 --clear-groups "$CLIENTE_ENTRADA" /run/entrada-sesion.sock \
  >/tmp/cliente_beto.log 2>&1
esperar_en /tmp/sesion.log "se rechaza al cliente uid 50001.*no es el usuario de la sesión activa" 10 ||
  fallar "el cliente de otro usuario no fue rechazado por la sesión"
echo "bien: otro usuario, rechazado antes de leerle nada"

mock AddSession ssusb c2 seat0 50001 beto true
esperar_en /tmp/sesion.log "la sesión de la aplicación ya no es la activa" 10 ||
  fallar "cambiada la sesión activa, el cliente de la anterior siguió conectado"
hasta=$((SECONDS + 10))
while kill -0 $ana 2>/dev/null; do
  [ $SECONDS -lt $hasta ] || fallar "el cliente de la sesión anterior no fue cortado"
  sleep 0.1
done
echo "bien: cambiada la sesión activa, se corta la aplicación de la anterior"
