#!/bin/bash
# In the guest, under Xorg: touchpads that come and go while Tramola runs, and a wake.
#   - a second touchpad plugged in (one without slots, multi-touch protocol A) is read;
#   - the first one unplugged with three fingers held on it: no click from that touch, and the
#     next touch on the other one works (no finger stays down);
#   - logind's PrepareForSleep(false): the touchpads are registered again and a tap clicks once.
. "$FUENTE/tests/vm/comun_vm.sh"

# One tap of three fingers, one of four, one of two on the pad without slots.
TOQUES_B="boton 2
tecla XF86AudioPlay"

tocar_y_ver() {
  local desde
  desde=$(lineas_testigo)
  tocar "$1" "$2"
  sleep 1
  local visto
  visto=$(efectos_desde "$desde")
  [ "$visto" = "$3" ] || fallar "$4: el cliente recibió
${visto:-(nada)}
y se esperaba
${3:-(nada)}"
}

crear_usuario input
instalar_reglas
uinput_para_input
crear_touchpad "$DATOS/gestos.evemu"
NODO_A=$NODO PID_A=$PID_TOUCHPAD
arrancar_xorg
arrancar_testigo "$NODO_A"

# logind, played by python3-dbusmock on a bus of the user's own, as Tramola's system bus.
bus=$(como_usuario dbus-daemon --session --fork --print-address=1 --nopidfile) ||
  fallar "dbus-daemon"
como_usuario DBUS_SYSTEM_BUS_ADDRESS="$bus" python3 -m dbusmock --system --template logind \
  >/tmp/logind.log 2>&1 &
hasta=$((SECONDS + 20))
until como_usuario busctl --address="$bus" call org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus NameHasOwner s org.freedesktop.login1 2>/dev/null | grep -q true; do
  [ $SECONDS -lt $hasta ] || fallar "dbusmock no sirvió logind"
  sleep 0.2
done

arrancar_tramola DISPLAY=:1 DBUS_SYSTEM_BUS_ADDRESS="$bus"
[ "$(esperar_escucha 1 40)" = 1 ] || fallar "Tramola no leyó el primer touchpad"
esperar_linea /tmp/Xorg.log 'Adding extended input device "Tramola"' 20 ||
  fallar "Xorg no sumó el dispositivo de Tramola"

crear_touchpad "$DATOS/sin_ranuras.evemu"
NODO_B=$NODO
[ "$(esperar_escucha 2 15)" = 2 ] || fallar "Tramola no sumó el touchpad enchufado"
tocar_y_ver "$DATOS/sin_ranuras.evemu" "$NODO_B" "$TOQUES_B" "el touchpad enchufado, sin ranuras"

desde=$(lineas_testigo)
tocar "$DATOS/sin_soltar.evemu" "$NODO_A"
kill "$PID_A"
wait "$PID_A" 2>/dev/null
[ "$(esperar_escucha 3 15)" = 1 ] || fallar "Tramola no dejó el touchpad desenchufado"
sleep 0.5
[ -z "$(efectos_desde "$desde")" ] || fallar "el toque cortado por el desenchufe hizo algo"
tocar_y_ver "$DATOS/sin_ranuras.evemu" "$NODO_B" "$TOQUES_B" "tras desenchufar el otro"

como_usuario busctl --address="$bus" call org.freedesktop.login1 /org/freedesktop/login1 \
  org.freedesktop.DBus.Mock EmitSignal sssav org.freedesktop.login1.Manager PrepareForSleep b \
  1 b false || fallar "no se pudo emitir PrepareForSleep"
[ "$(esperar_escucha 4 10)" = 1 ] || fallar "tras despertar, Tramola no volvió a leer el touchpad"
tocar_y_ver "$DATOS/sin_ranuras.evemu" "$NODO_B" "$TOQUES_B" "tras despertar"
echo "bien: enchufar, desenchufar durante un toque y despertar"
