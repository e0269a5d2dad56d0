#!/bin/bash
# In a guest booted by systemd: Tramola in a logind session of weston (its DRM backend), as a
# user of the package (in "tramola", outside "input"), with the package's input service installed
# as the package installs it: its socket unit and its service unit (started by the first
# connection, asking logind for the active session). The package's udev rule lets the active
# session read the touchpad (and nothing else), so Tramola reads it without asking; its
# three-finger tap, four-finger tap and four fingers up go out through the service's virtual
# devices and reach a Wayland client (weston-eventdemo) as button 274 and keys 164 (play/pause)
# and 115 (volume up); two fingers and a slow press reach nothing.
. "$FUENTE/tests/vm/comun_vm.sh"

# The service's journal too, on a failure.
diario_entrada() {
  journalctl -u tramola-entrada.service -o cat --no-pager >/tmp/entrada.log 2>&1
}
eval "$(declare -f fallar | sed '1s/fallar/fallar_base/')"
fallar() {
  diario_entrada
  fallar_base "$@"
}

# The group as the package makes it.
systemd-sysusers "$FUENTE/packaging/systemd/tramola.sysusers" || fallar "systemd-sysusers"
crear_usuario tramola
instalar_reglas
revisar_usuario
crear_touchpad "$DATOS/gestos.evemu"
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

# The input service as installed, with the build's programs where the package puts its own. Its
# unit has a /tmp of its own (PrivateTmp): a build under /tmp is copied out of it first, Tramola
# too, whose program the service compares with the one it is told.
case "$ENTRADA$TRAMOLA" in
  */tmp/*|/tmp/*)
    mkdir -p /opt/tramola-prueba
    cp "$ENTRADA" "$TRAMOLA" /opt/tramola-prueba/ || fallar "no se pudieron copiar los programas"
    ENTRADA=/opt/tramola-prueba/$(basename "$ENTRADA")
    TRAMOLA=/opt/tramola-prueba/$(basename "$TRAMOLA")
    ;;
esac
sed -e "s|@RUTA_ENTRADA@|$ENTRADA|" -e "s|@RUTA_TRAMOLA@|$TRAMOLA|" \
  "$FUENTE/packaging/systemd/tramola-entrada.service.in" \
  >/etc/systemd/system/tramola-entrada.service
cp "$FUENTE/packaging/systemd/tramola-entrada.socket" /etc/systemd/system/
systemctl daemon-reload
systemctl start tramola-entrada.socket || fallar "no arrancó tramola-entrada.socket"
[ -S /run/tramola/entrada.sock ] || fallar "tramola-entrada.socket no hizo /run/tramola/entrada.sock"
lanzar_como_usuario WAYLAND_DISPLAY=wayland-1 stdbuf -oL weston-eventdemo --log-button --log-key \
  >/tmp/testigo.log 2>&1 &
sleep 3
arrancar_tramola WAYLAND_DISPLAY=wayland-1
[ "$(esperar_escucha 1 40)" = 1 ] || fallar "Tramola no escucha el touchpad"
grep -q 'no hay permiso' /tmp/tramola.log && fallar "Tramola no pudo leer el touchpad"
grep -q 'permiso: sí' /tmp/tramola.log || fallar "Tramola dice que le falta el permiso"
grep -q 'van por el servicio de teclado' /tmp/tramola.log || fallar "Tramola no sale por el servicio"
diario_entrada
grep -q "aplicación conectada: uid $UID_PRUEBA" /tmp/entrada.log ||
  fallar "el servicio no aceptó a Tramola"
[ "$(dispositivos_entrada)" = 2 ] || fallar "hay $(dispositivos_entrada) dispositivos del servicio, no 2"
[ "$(dispositivos_tramola)" = 0 ] || fallar "Tramola hizo un dispositivo propio"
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
echo "bien: la sesión activa lee el touchpad sin el grupo input, y los gestos llegan por el servicio y weston"
