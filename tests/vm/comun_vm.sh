# What the guest's tests share, sourced by each of them (they run as root in the guest, see
# correr_en_vm.sh). They are given by ctest:
#   TRAMOLA  the build's tramola        TESTIGO  the build's testigo_x11
#   FUENTE   the source tree (recordings in tests/data, the udev rules in packaging/udev)
set -u
: "${TRAMOLA:?}" "${FUENTE:?}"
DATOS=$FUENTE/tests/data
USUARIO=prueba
UID_PRUEBA=1500
export LC_ALL=C.UTF-8

fallar() {
  echo "FALLA: $*" >&2
  for f in /tmp/tramola.log /tmp/testigo.log /tmp/servidor.log /tmp/logind.log; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

# Waits up to $3 seconds (default 30) for a line of file $1 matching the extended regex $2.
esperar_linea() {
  local hasta=$((SECONDS + ${3:-30}))
  until grep -Eq -- "$2" "$1" 2>/dev/null; do
    [ $SECONDS -lt $hasta ] || return 1
    sleep 0.1
  done
}

# The user Tramola runs as: fresh HOME, in the groups $1 names (comma-separated; none by
# default). Without systemd the runtime folder logind would make is made here.
crear_usuario() {
  useradd -m -u $UID_PRUEBA ${1:+-G "$1"} -s /bin/bash $USUARIO || fallar "useradd"
  [ -d /run/systemd/system ] && return
  mkdir -p /run/user/$UID_PRUEBA
  chown $USUARIO: /run/user/$UID_PRUEBA
  chmod 0700 /run/user/$UID_PRUEBA
}

# The package's udev rules, applied to the devices already there and to those to come.
instalar_reglas() {
  cp "$FUENTE"/packaging/udev/*.rules /etc/udev/rules.d/
  udevadm control --reload
  udevadm trigger --action=change --subsystem-match=misc --subsystem-match=input
  udevadm settle
}

# Writing /dev/uinput for the group "input", as the package once did: the package gives it to no
# group now (the input service, tramola-entrada, holds it), and where the service is absent
# Tramola falls back on a device of its own, which these tests exercise on a machine that grants
# it by hand.
uinput_para_input() {
  chgrp input /dev/uinput && chmod 0660 /dev/uinput || fallar "no se pudo dar /dev/uinput a input"
}

# Makes a touchpad from the description of recording $1; sets NODO (its /dev/input/eventN) and
# PID_TOUCHPAD (evemu-device's: killing it unplugs the touchpad).
crear_touchpad() {
  local salida
  salida=$(mktemp)
  evemu-device "$1" >"$salida" &
  PID_TOUCHPAD=$!
  esperar_linea "$salida" '/dev/input/event' 10 || fallar "evemu-device no hizo el touchpad de $1"
  NODO=$(grep -o '/dev/input/event[0-9]*' "$salida" | head -n 1)
  udevadm settle
  udevadm info --query=property --name="$NODO" | grep -q '^ID_INPUT_TOUCHPAD=1' ||
    fallar "udev no marcó $NODO como touchpad"
}

# Plays recording $1 into the touchpad $2 (NODO by default), at the pace it was recorded.
tocar() {
  evemu-play "${2:-$NODO}" <"$1" 2>/dev/null || fallar "evemu-play $1"
}

# Runs a command as the test user, in its fresh HOME, with the environment given before it:
#   como_usuario VAR=VALOR... ORDEN ARGUMENTOS...
como_usuario() {
  setpriv --reuid=$UID_PRUEBA --regid=$UID_PRUEBA --init-groups -- env -i HOME=/home/$USUARIO \
    USER=$USUARIO LOGNAME=$USUARIO PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR=/run/user/$UID_PRUEBA "$@"
}

# The same in the background: the program takes the place of the subshell, so that $! is its own
# pid (for kill -KILL):  lanzar_como_usuario VAR=VALOR... ORDEN... &
lanzar_como_usuario() {
  exec setpriv --reuid=$UID_PRUEBA --regid=$UID_PRUEBA --init-groups -- env -i \
    HOME=/home/$USUARIO USER=$USUARIO LOGNAME=$USUARIO PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/$UID_PRUEBA "$@"
}

# Xorg on display :1 with the dummy video driver; input devices come from udev through the
# libinput driver, as on a laptop. With $1 = tapping, libinput's own tapping is on.
arrancar_xorg() {
  local tapping=off
  [ "${1:-}" = tapping ] && tapping=on
  cat >/tmp/xorg.conf <<FIN
Section "ServerFlags"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "tarjeta"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Screen"
  Identifier "pantalla"
  Device "tarjeta"
  SubSection "Display"
    Modes "1024x768"
  EndSubSection
EndSection
Section "InputClass"
  Identifier "touchpads"
  MatchIsTouchpad "on"
  Driver "libinput"
  Option "Tapping" "$tapping"
EndSection
FIN
  Xorg :1 -config /tmp/xorg.conf -ac -noreset -nolisten tcp -logfile /tmp/Xorg.log \
    >/tmp/servidor.log 2>&1 &
  PID_SERVIDOR=$!
  esperar_linea /tmp/Xorg.log 'XINPUT: Adding extended input device' 30 || fallar "Xorg no arrancó"
  export DISPLAY=:1
}

# Starts the X witness on the touchpads given; waits until its window has the focus.
arrancar_testigo() {
  "$TESTIGO" "$@" >/tmp/testigo.log 2>&1 &
  PID_TESTIGO=$!
  esperar_linea /tmp/testigo.log '^listo' 20 || fallar "el testigo no abrió su ventana"
}

# Starts Tramola as the test user with the environment given ($@: VAR=VALOR...); its log goes
# to /tmp/tramola.log. The user has seen the settings window already, as after a first run: it
# would open over the client.
arrancar_tramola() {
  como_usuario "$TRAMOLA" defaults write yaAbrioAjustes true >/dev/null
  lanzar_como_usuario "$@" "$TRAMOLA" >/tmp/tramola.log 2>&1 &
  PID_TRAMOLA=$!
}

# The Tramola virtual devices the kernel has now.
dispositivos_tramola() {
  grep -c '^N: Name="Tramola"$' /proc/bus/input/devices
}

# The lines of the witness' log so far: what came after is told by efectos_desde.
lineas_testigo() {
  wc -l </tmp/testigo.log
}

# The buttons and keys the witness got after line $1 of its log: "boton 2", "tecla XF86AudioPlay".
efectos_desde() {
  tail -n +$(($1 + 1)) /tmp/testigo.log | awk '$1 == "boton" || $1 == "tecla" {print $1, $2}'
}

# Waits up to $2 seconds for the $1-th line "escuchando N trackpad(s)" of Tramola's log; prints N.
esperar_escucha() {
  local hasta=$((SECONDS + ${2:-30}))
  until [ "$(grep -c 'escuchando [0-9]* trackpad' /tmp/tramola.log)" -ge "$1" ]; do
    [ $SECONDS -lt $hasta ] || return 1
    sleep 0.1
  done
  grep -o 'escuchando [0-9]* trackpad' /tmp/tramola.log | sed -n "${1}p" | awk '{print $2}'
}

# What weston-eventdemo (--log-button --log-key) got, in the witness' terms: "boton 274",
# "tecla 164" (kernel codes), presses only.
efectos_wayland() {
  awk '/state: pressed/ && $1 == "button" {print "boton", $5}
       /state: pressed/ && $1 == "key" {print "tecla", $3}' /tmp/testigo.log | tr -d ,
}
