#!/bin/bash
# In the guest: a touchpad → the kernel → Tramola (a user in "input", fresh HOME) → its uinput
# device → libinput → Xorg → an X client. One of each gesture is played; each effect the client
# gets is put down to the touch it followed, and exactly these must come:
#   three-finger tap → button 2; four-finger tap → play/pause; four fingers up → volume up;
#   a two-finger tap and a slow three-finger press → nothing.
# Then the virtual device's lifetime: one while Tramola runs, even when a second copy is started;
# none once it ends, whether it exits or is killed. Last, the kernel round trip of the uinput
# device's own test, which machines without /dev/uinput skip.
. "$FUENTE/tests/vm/comun_vm.sh"

crear_usuario input
instalar_reglas
uinput_para_input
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

# Waits up to 10 s for the kernel to have $1 Tramola devices.
esperar_dispositivos() {
  local hasta=$((SECONDS + 10))
  until [ "$(dispositivos_tramola)" = "$1" ]; do
    [ $SECONDS -lt $hasta ] || fallar "$2: hay $(dispositivos_tramola) dispositivos Tramola, no $1"
    sleep 0.1
  done
}

[ "$(dispositivos_tramola)" = 1 ] || fallar "con Tramola corriendo hay $(dispositivos_tramola) dispositivos"
primera=$PID_TRAMOLA
lanzar_como_usuario DISPLAY=:1 "$TRAMOLA" >/tmp/segunda.log 2>&1 &
segunda=$!
sleep 8
echo "--- una segunda copia:"
cat /tmp/segunda.log
[ "$(dispositivos_tramola)" = 1 ] || fallar "con una segunda copia hay $(dispositivos_tramola) dispositivos"
kill "$segunda" 2>/dev/null
wait "$segunda" 2>/dev/null
esperar_dispositivos 1 "tras parar la segunda copia"
kill -TERM "$primera"
wait "$primera"
esperar_dispositivos 0 "tras salir Tramola"
arrancar_tramola DISPLAY=:1
esperar_linea /tmp/tramola.log 'dispositivo virtual «Tramola»' 30 || fallar "Tramola no volvió a arrancar"
esperar_dispositivos 1 "tras arrancar de nuevo"
kill -KILL "$PID_TRAMOLA"
wait "$PID_TRAMOLA" 2>/dev/null
esperar_dispositivos 0 "tras matar Tramola con SIGKILL"
echo "bien: un solo dispositivo Tramola mientras corre, ninguno cuando sale o lo matan"

"$PRUEBA_LINUX" --gtest_filter='DispositivoUinputTest.*' >/tmp/nucleo.log 2>&1 ||
  { cat /tmp/nucleo.log; fallar "la prueba del dispositivo uinput falló"; }
if grep -q SKIPPED /tmp/nucleo.log; then
  cat /tmp/nucleo.log
  fallar "la prueba del dispositivo uinput se saltó en una máquina con /dev/uinput"
fi
grep -E '^\[ +OK' /tmp/nucleo.log
