#!/bin/bash
# In the guest: Tramola (a user in "input") under sway, on its DRM and libinput backends with
# seatd, as a non-root user. A three-finger tap, a four-finger tap and four fingers up reach a
# Wayland client (weston-eventdemo) as button 274 and keys 164 (play/pause) and 115 (volume up);
# two fingers and a slow press reach nothing.
. "$FUENTE/tests/vm/comun_vm.sh"

crear_usuario input,video
instalar_reglas
uinput_para_input
crear_touchpad "$DATOS/gestos.evemu"
seatd -u $USUARIO -g $USUARIO >/tmp/seatd.log 2>&1 &
hasta=$((SECONDS + 20))
until [ -S /run/seatd.sock ]; do
  [ $SECONDS -lt $hasta ] || fallar "seatd no arrancó"
  sleep 0.1
done
cat >/tmp/sway.conf <<FIN
output * bg #000000 solid_color
exec stdbuf -oL weston-eventdemo --log-button --log-key >/tmp/testigo.log 2>&1
FIN
chmod 0644 /tmp/sway.conf
lanzar_como_usuario LIBSEAT_BACKEND=seatd WLR_BACKENDS=drm,libinput WLR_RENDERER=pixman \
  sway -c /tmp/sway.conf >/tmp/servidor.log 2>&1 &
hasta=$((SECONDS + 40))
until [ -S /run/user/$UID_PRUEBA/wayland-1 ]; do
  [ $SECONDS -lt $hasta ] || fallar "sway no arrancó"
  sleep 0.2
done
arrancar_tramola WAYLAND_DISPLAY=wayland-1
[ "$(esperar_escucha 1 40)" = 1 ] || fallar "Tramola no escucha el touchpad"
grep -q 'dispositivo virtual «Tramola»' /tmp/tramola.log || fallar "Tramola no sale por uinput"
sleep 2
tocar "$DATOS/gestos.evemu"
sleep 1
visto=$(efectos_wayland)
esperado="boton 274
tecla 164
tecla 115"
[ "$visto" = "$esperado" ] || fallar "el cliente de Wayland recibió
${visto:-(nada)}
y se esperaba
$esperado"
echo "bien: click del medio, pausa / reproduce y volumen + llegaron por sway; nada más"
