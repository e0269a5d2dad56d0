#!/bin/bash
# In the guest (not part of the suite): the time from a three-finger tap's lift (the SYN_REPORT
# of the empty frame, stamped by the guest's kernel) to the X client's ButtonPress 2, over the
# twenty taps of veinte_toques.evemu; first through Tramola and the input service's virtual
# pointer, then through libinput's own tapping with Tramola stopped. Under software emulation
# every figure is slower than on hardware.
#   tests/vm/correr_en_vm.sh -e TRAMOLA=… -e ENTRADA=… -e TESTIGO=… -e FUENTE=… -- \
#     tests/vm/medir_latencia.sh
. "$FUENTE/tests/vm/comun_vm.sh"

# The latencies in ms, one per lift followed by a button 2 before the next touch.
latencias() {
  awk '$1 == "suelta" {t = $3} $1 == "toca" {t = ""}
       $1 == "boton" && $2 == 2 && t != "" {printf "%.1f\n", ($3 - t) * 1000; t = ""}' \
    /tmp/testigo.log | sort -n
}

informe() {
  local l n
  l=$(latencias)
  n=$(echo "$l" | grep -c .)
  echo "$1: $n clicks de 20 toques; p50 $(echo "$l" | sed -n "$(((n + 1) / 2))p") ms," \
    "mínimo $(echo "$l" | head -n 1) ms, máximo $(echo "$l" | tail -n 1) ms"
}

crear_usuario tramola
instalar_reglas
crear_touchpad "$DATOS/veinte_toques.evemu"
arrancar_entrada
arrancar_xorg
arrancar_testigo "$NODO"
arrancar_tramola DISPLAY=:1 TRAMOLA_SOCKET_ENTRADA=$SOCKET
esperar_linea /tmp/tramola.log 'escuchando 1 trackpad' 40 || fallar "Tramola no leyó el touchpad"
grep -q 'van por el servicio de teclado' /tmp/tramola.log || fallar "Tramola no sale por el servicio"
sleep 1
tocar "$DATOS/veinte_toques.evemu"
sleep 1
informe "Tramola (tramola-entrada → uinput → libinput → Xorg)"

kill "$PID_TRAMOLA" "$PID_TESTIGO"
wait "$PID_TRAMOLA" "$PID_TESTIGO" 2>/dev/null
kill "$PID_SERVIDOR"
wait "$PID_SERVIDOR" 2>/dev/null
rm -f /tmp/Xorg.log
arrancar_xorg tapping
arrancar_testigo "$NODO"
sleep 1
tocar "$DATOS/veinte_toques.evemu"
sleep 1
informe "libinput con tapping (toque de tres dedos → botón del medio)"
