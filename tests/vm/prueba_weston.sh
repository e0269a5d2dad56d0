#!/bin/bash
# In a guest booted by systemd: Tramola in a logind session of weston (its DRM backend), as a
# user outside the "input" group. The package's udev rule lets the active session read the
# touchpad (and nothing else), so Tramola reads it without asking; its three-finger tap, four-
# finger tap and four fingers up reach a Wayland client (weston-eventdemo) as button 274 and
# keys 164 (play/pause) and 115 (volume up); two fingers and a slow press reach nothing.
. "$FUENTE/tests/vm/comun_vm.sh"

crear_usuario
instalar_reglas
crear_touchpad "$DATOS/gestos.evemu"
id -nG $USUARIO | grep -qw input && fallar "el usuario no tenía que estar en input"
como_usuario test -r "$NODO" && fallar "sin sesión, el usuario ya podía leer el touchpad"

# The session: PAM's login opens it on VT 7, as a display manager would; VT 7 is in front, so
# the session is the active one.
python3 -c 'import fcntl, os
t = os.open("/dev/tty0", os.O_RDWR)
fcntl.ioctl(t, 0x5606, 7)  # VT_ACTIVATE
fcntl.ioctl(t, 0x5607, 7)  # VT_WAITACTIVE' || fallar "no se pudo pasar a la consola 7"
systemd-run --unit=sesion-prueba -p PAMName=login -p User=$USUARIO -p TTYPath=/dev/tty7 \
  -p StandardInput=tty -p StandardOutput=file:/tmp/servidor.log -p StandardError=inherit \
  -p Environment=XDG_SESSION_TYPE=wayland \
  /usr/bin/weston --backend=drm-backend.so --shell=kiosk-shell.so --use-pixman \
  --socket=wayland-1 >/dev/null || fallar "systemd-run no abrió la sesión"
hasta=$((SECONDS + 40))
until [ -S /run/user/$UID_PRUEBA/wayland-1 ]; do
  [ $SECONDS -lt $hasta ] && systemctl is-active -q sesion-prueba ||
    { loginctl list-sessions >&2; fallar "weston no arrancó"; }
  sleep 0.2
done
loginctl list-sessions --no-legend >&2
como_usuario test -r "$NODO" || fallar "la sesión activa no puede leer el touchpad: $(ls -l "$NODO")"
teclado=$(grep -l '^AT Translated' /sys/class/input/event*/device/name | head -n 1 |
  sed 's|/sys/class/input/\(event[0-9]*\)/.*|/dev/input/\1|')
[ -z "$teclado" ] || ! como_usuario test -r "$teclado" ||
  fallar "la sesión activa puede leer el teclado $teclado"

# Writing /dev/uinput is the "input" group's; here the test gives it to the user alone.
chown $USUARIO /dev/uinput
lanzar_como_usuario WAYLAND_DISPLAY=wayland-1 stdbuf -oL weston-eventdemo --log-button --log-key \
  >/tmp/testigo.log 2>&1 &
sleep 3
arrancar_tramola WAYLAND_DISPLAY=wayland-1
[ "$(esperar_escucha 1 40)" = 1 ] || fallar "Tramola no escucha el touchpad"
grep -q 'no hay permiso' /tmp/tramola.log && fallar "Tramola no pudo leer el touchpad"
grep -q 'permiso: sí' /tmp/tramola.log || fallar "Tramola dice que le falta el permiso"
# A Wayland client has the pointer once the pointer moves over it.
tocar "$DATOS/un_dedo.evemu"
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
echo "bien: la sesión activa lee el touchpad sin el grupo input, y los gestos llegan por weston"
