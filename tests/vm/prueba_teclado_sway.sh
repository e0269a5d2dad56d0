#!/bin/bash
# In the guest: the keyboard through the input service under sway. tramola-entrada runs as root on
# a socket of the test's own (no logind here), a uinput keyboard made by the test plays the user,
# and Tramola runs under sway as a user in the group "tramola" and not in "input", with the latam
# layout, typing into a terminal whose shell writes what it gets to a file. Super+2 types "@"
# (AltGr+2 on latam), F3 opens its application and never reaches the terminal, a plain key
# reaches it once, Caps Lock toggles on press; 5,000 keys with Super+2 mixed in arrive complete
# and in order; with Tramola stopped (SIGSTOP) a key of interest and the key after it arrive within
# the deadline, and with Tramola killed (SIGKILL) keys arrive at once.
. "$FUENTE/tests/vm/comun_vm.sh"
. "$FUENTE/tests/vm/comun_teclado_vm.sh"

# At 2 ms a key, with the guest one among several on an emulated CPU, a run of letters once went
# missing after the service had passed them on (it saw no drop of its own): sway, like Xorg, falls
# behind reading the virtual keyboard. The flood goes at a pace it keeps up with, still faster
# than any typist.
PAUSA_INUNDACION=0.005

preparar_teclado
seatd -u $USUARIO -g $USUARIO >/tmp/seatd.log 2>&1 &
hasta=$((SECONDS + 20))
until [ -S /run/seatd.sock ]; do
  [ $SECONDS -lt $hasta ] || fallar "seatd no arrancó"
  sleep 0.1
done
cat >/tmp/sway.conf <<FIN
output * bg #000000 solid_color
input type:keyboard xkb_layout latam
no_focus [app_id="tramola"]
exec weston-terminal --shell=/tmp/escribir.sh
FIN
chmod 0644 /tmp/sway.conf
lanzar_como_usuario LIBSEAT_BACKEND=seatd WLR_BACKENDS=drm,libinput WLR_RENDERER=pixman \
  XKB_DEFAULT_LAYOUT=latam sway -c /tmp/sway.conf >/tmp/servidor.log 2>&1 &
hasta=$((SECONDS + 40))
until [ -S /run/user/$UID_PRUEBA/wayland-1 ] && [ -e $ESCRITO ]; do
  [ $SECONDS -lt $hasta ] || fallar "sway o su terminal no arrancaron"
  sleep 0.2
done
arrancar_tramola WAYLAND_DISPLAY=wayland-1 TRAMOLA_SOCKET_ENTRADA=$SOCKET
esperar_linea /tmp/tramola.log 'escuchando el teclado' 40 || fallar "Tramola no escucha el teclado"
grep -q 'van por el servicio de teclado' /tmp/tramola.log || fallar "Tramola no usa el servicio"

probar_teclado
