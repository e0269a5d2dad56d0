#!/bin/bash
# In the guest: the keyboard through the input service under Xorg (the dummy driver, keyboards
# from udev through libinput, every one on the latam layout), as prueba_teclado_sway.sh does under
# sway: the same user, keyboard, service and checks, into an xterm. With the service answering at
# start-up, Tramola takes the keys through it and makes none of its X grabs.
. "$FUENTE/tests/vm/comun_vm.sh"
. "$FUENTE/tests/vm/comun_teclado_vm.sh"

preparar_teclado
mkdir -p /etc/X11/xorg.conf.d
cat >/etc/X11/xorg.conf.d/20-teclado-prueba.conf <<FIN
Section "InputClass"
  Identifier "teclados"
  MatchIsKeyboard "on"
  Option "XkbLayout" "latam"
EndSection
FIN
arrancar_xorg
como_usuario DISPLAY=:1 xterm -geometry 170x50+0+0 -e /tmp/escribir.sh >/tmp/xterm.log 2>&1 &
hasta=$((SECONDS + 30))
until [ -e $ESCRITO ]; do
  [ $SECONDS -lt $hasta ] || fallar "xterm no arrancó: $(cat /tmp/xterm.log)"
  sleep 0.2
done
arrancar_tramola DISPLAY=:1 TRAMOLA_SOCKET_ENTRADA=$SOCKET
esperar_linea /tmp/tramola.log 'escuchando el teclado' 40 || fallar "Tramola no escucha el teclado"
grep -q 'van por el servicio de teclado' /tmp/tramola.log || fallar "Tramola no usa el servicio"
! pgrep -x tramola-teclas >/dev/null || fallar "Tramola tomó las teclas de X además del servicio"
# Without a window manager the keyboard follows an explicit focus: the terminal's, after
# Tramola's first window shows.
esperar_linea /tmp/tramola.log 'ventana "Permiso' 30 || fallar "Tramola no mostró su primera ventana"
DISPLAY=:1 xdotool search --class xterm windowfocus --sync || fallar "no se pudo enfocar xterm"
sleep 0.5

probar_teclado
