#!/bin/bash
# In the guest: a touchpad → the kernel → Tramola (a user of the package: in "tramola", not in
# "input", fresh HOME) → the input service (tramola-entrada, root) and its virtual pointer and
# keyboard → libinput → Xorg → an X client. One of each gesture is played; each effect the client
# gets is put down to the touch it followed, and exactly these must come:
#   three-finger tap → button 2; four-finger tap → play/pause; four fingers up → volume up;
#   a two-finger tap and a slow three-finger press → nothing.
# Then the devices' lifetime: the service's two while it runs, none of Tramola's own, even when a
# second copy is started (the service keeps the first); once Tramola exits or is killed, nothing
# held on the service's devices and gestures reach nothing. Last, the kernel round trip of the
# uinput device's own test (Tramola's fallback where no service answers), which machines without
# /dev/uinput skip.
. "$FUENTE/tests/vm/comun_vm.sh"

crear_usuario tramola
instalar_reglas
revisar_usuario
crear_touchpad "$DATOS/gestos.evemu"
arrancar_entrada
arrancar_xorg
arrancar_testigo "$NODO"
arrancar_tramola DISPLAY=:1 TRAMOLA_SOCKET_ENTRADA=$SOCKET
esperar_linea /tmp/tramola.log 'escuchando 1 trackpad' 40 || fallar "Tramola no leyó el touchpad"
for d in puntero teclado; do
  esperar_linea /tmp/Xorg.log "Adding extended input device \"Tramola $d virtual\"" 20 ||
    fallar "Xorg no sumó el $d virtual del servicio"
done
grep -q 'van por el servicio de teclado' /tmp/tramola.log || fallar "Tramola no sale por el servicio"
esperar_linea /tmp/entrada.log "aplicación conectada: uid $UID_PRUEBA" 10 ||
  fallar "Tramola no se conectó al servicio"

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

# Checks that the kernel has the service's two devices and none of Tramola's own.
revisar_dispositivos() {
  [ "$(dispositivos_entrada)" = 2 ] ||
    fallar "$1: hay $(dispositivos_entrada) dispositivos del servicio, no 2"
  [ "$(dispositivos_tramola)" = 0 ] ||
    fallar "$1: hay $(dispositivos_tramola) dispositivos propios de Tramola"
}
# Plays the gestures again: $1 the effects expected, $2 when.
tocar_y_ver() {
  local desde visto
  desde=$(lineas_testigo)
  tocar "$DATOS/gestos.evemu"
  sleep 1
  visto=$(efectos_desde "$desde")
  [ "$visto" = "$1" ] || fallar "$2: el cliente recibió
${visto:-(nada)}
y se esperaba
${1:-(nada)}"
}
# Once Tramola has left the service (the $1-th time): nothing of its held, no gesture acts.
revisar_ida() {
  local hasta=$((SECONDS + 10))
  until [ "$(grep -c 'la aplicación se desconectó' /tmp/entrada.log)" -ge "$1" ]; do
    [ $SECONDS -lt $hasta ] || fallar "$2: el servicio no vio irse a Tramola"
    sleep 0.1
  done
  revisar_dispositivos "$2"
  [ "$(abajo_en_entrada)" = 0 ] || fallar "$2: quedaron teclas o botones abajo en el servicio"
  tocar_y_ver "" "$2"
}

revisar_dispositivos "con Tramola corriendo"
primera=$PID_TRAMOLA
lanzar_como_usuario DISPLAY=:1 TRAMOLA_SOCKET_ENTRADA=$SOCKET "$TRAMOLA" >/tmp/segunda.log 2>&1 &
segunda=$!
sleep 8
echo "--- una segunda copia:"
cat /tmp/segunda.log
revisar_dispositivos "con una segunda copia"
grep -q "se rechaza al cliente uid $UID_PRUEBA" /tmp/entrada.log ||
  fallar "el servicio no rechazó a la segunda copia"
kill "$segunda" 2>/dev/null
wait "$segunda" 2>/dev/null
tocar_y_ver "boton 2
tecla XF86AudioPlay
tecla XF86AudioRaiseVolume" "tras parar la segunda copia"
kill -TERM "$primera"
wait "$primera"
revisar_ida 1 "tras salir Tramola"
arrancar_tramola DISPLAY=:1 TRAMOLA_SOCKET_ENTRADA=$SOCKET
esperar_linea /tmp/tramola.log 'van por el servicio de teclado' 30 || fallar "Tramola no volvió a arrancar"
esperar_escucha 1 30 >/dev/null || fallar "Tramola no volvió a leer el touchpad"
kill -KILL "$PID_TRAMOLA"
wait "$PID_TRAMOLA" 2>/dev/null
revisar_ida 2 "tras matar Tramola con SIGKILL"
echo "bien: los dos dispositivos del servicio mientras corre y ninguno de Tramola; al salir o morir Tramola nada queda abajo y los gestos no actúan"

"$PRUEBA_LINUX" --gtest_filter='DispositivoUinputTest.*' >/tmp/nucleo.log 2>&1 ||
  { cat /tmp/nucleo.log; fallar "la prueba del dispositivo uinput falló"; }
if grep -q SKIPPED /tmp/nucleo.log; then
  cat /tmp/nucleo.log
  fallar "la prueba del dispositivo uinput se saltó en una máquina con /dev/uinput"
fi
grep -E '^\[ +OK' /tmp/nucleo.log
