#!/bin/bash
# In the guest: a touchpad → the kernel → Tramola (a user in "input", fresh HOME) → its uinput
# device → libinput → Xorg → an X client. One of each gesture is played; each effect the client
# gets is put down to the touch it followed, and exactly these must come:
#   three-finger tap → button 2; four-finger tap → play/pause; four fingers up → volume up;
#   a two-finger tap and a slow three-finger press → nothing.
. "$FUENTE/tests/vm/comun_vm.sh"

crear_usuario input
instalar_reglas
crear_touchpad "$DATOS/gestos.evemu"
arrancar_xorg
arrancar_testigo "$NODO"
arrancar_tramola DISPLAY=:1
esperar_linea /tmp/tramola.log 'escuchando 1 trackpad' 40 || fallar "Tramola no leyó el touchpad"
esperar_linea /tmp/Xorg.log 'Adding extended input device "Tramola"' 20 ||
  fallar "Xorg no sumó el dispositivo de Tramola"
grep -q 'dispositivo virtual «Tramola»' /tmp/tramola.log || fallar "Tramola no sale por uinput"

tocar "$DATOS/gestos.evemu"
sleep 1
# Touch n (from 1) and what came after it landed: "n boton 2", "n tecla XF86AudioPlay".
efectos=$(awk '$1 == "toca" {n++} $1 == "boton" || $1 == "tecla" {print n, $1, $2}' \
  /tmp/testigo.log)
toques=$(grep -c '^toca' /tmp/testigo.log)
[ "$toques" = 5 ] || fallar "se esperaban 5 toques en el touchpad, hubo $toques"
esperados="1 boton 2
2 tecla XF86AudioPlay
3 tecla XF86AudioRaiseVolume"
[ "$efectos" = "$esperados" ] ||
  fallar "el cliente recibió, por toque:
$efectos
y se esperaba:
$esperados"
echo "bien: click del medio, pausa / reproduce y volumen + llegaron al cliente de X; nada más"
