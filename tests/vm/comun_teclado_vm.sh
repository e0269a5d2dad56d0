# What the tests of the keyboard on the real kernel share (prueba_teclado_*.sh), sourced
# after comun_vm.sh: the user in "tramola" and not in "input", a uinput keyboard that plays the
# user (teclado_vm.py, driven through a FIFO), tramola-entrada as root on a socket of the test's
# own, a terminal's shell that writes what it gets to a file, F3's application, and the checks,
# the same on every session.
: "${ENTRADA:?}"
# The keyboard's log too, on a failure.
eval "$(declare -f fallar | sed '1s/fallar/fallar_base/')"
fallar() {
    [ -s /tmp/teclado.log ] && { echo "--- /tmp/teclado.log" >&2; tail -n 40 /tmp/teclado.log >&2; }
    fallar_base "$@"
}

KEY_A=30 KEY_B=48 KEY_C=46 KEY_D=32 KEY_X=45 KEY_Y=21 KEY_2=3 KEY_F3=61 KEY_CAPSLOCK=58
KEY_LEFTMETA=125 KEY_BACKSPACE=14 KEY_ESC=1 KEY_ENTER=28 KEY_Z=44
ESCRITO=/tmp/escrito.txt

preparar_teclado() {
  crear_usuario video,tramola
  instalar_reglas

  # The user's keyboard, driven through a FIFO.
  mkfifo /tmp/teclado
  /usr/bin/python3 "$FUENTE/tests/vm/teclado_vm.py" </tmp/teclado >/tmp/teclado.log 2>&1 &
  exec 3>/tmp/teclado
  esperar_linea /tmp/teclado.log '^listo' 20 || fallar "no se hizo el teclado de prueba"
  udevadm settle
  teclado() { echo "$*" >&3; }

  arrancar_entrada

  # What the terminal's shell does: every byte it gets, to the file, at once.
  cat >/tmp/escribir.sh <<FIN
#!/bin/sh
stty -icanon -echo min 1
exec cat >$ESCRITO
FIN
  chmod 0755 /tmp/escribir.sh
  # F3's application.
  mkdir -p /home/$USUARIO/.local/share/applications
  cat >/home/$USUARIO/.local/share/applications/tramola-prueba-f3.desktop <<FIN
[Desktop Entry]
Type=Application
Name=Prueba F3
Exec=/usr/bin/touch /tmp/f3-abierta
FIN
  chown -R $USUARIO: /home/$USUARIO/.local
  como_usuario "$TRAMOLA" defaults write teclasF '{"3":"tramola-prueba-f3"}' >/dev/null
  como_usuario "$TRAMOLA" defaults write command2Arroba true >/dev/null
  como_usuario "$TRAMOLA" defaults write bloqMayusSinDemora true >/dev/null
  # The lone Super's view: a command that leaves a mark.
  como_usuario "$TRAMOLA" defaults write TRVistaGeneral "/usr/bin/touch /tmp/super-sola" >/dev/null
}

# What the terminal got since the last marcar (the shell keeps the file open: it is never cut).
DESDE=0
marcar() { DESDE=$(stat -c %s $ESCRITO); }
escrito() { tail -c +$((DESDE + 1)) $ESCRITO; }
# Waits up to $2 seconds for it to be exactly $1 (printf's escapes).
esperar_escrito() {
    local esperado hasta=$((SECONDS + ${2:-10}))
    esperado=$(printf "$1")
    until [ "$(escrito)" = "$esperado" ]; do
      [ $SECONDS -lt $hasta ] || fallar "el terminal recibió «$(escrito | cat -A)», se esperaba «$1»"
      sleep 0.1
    done
}

probar_teclado() {
  # Once Tramola has started (and shown its first window, if any) and settled: a main queue busy
  # past the deadline lets a key of interest pass, as it should, and the checks below would not
  # see what they test.
  esperar_linea /tmp/tramola.log 'corriendo en este escritorio' 30 || fallar "Tramola no arrancó"
  sleep 2
  # The layout is the session's, not a fallback.
  ! grep -q 'sigue la distribución' /tmp/tramola.log || fallar "Tramola no leyó la distribución de la sesión"
  teclado pulsar $KEY_A
  esperar_escrito 'a'
  teclado abajo $KEY_LEFTMETA
  teclado pulsar $KEY_2
  teclado arriba $KEY_LEFTMETA
  esperar_escrito 'a@'
  teclado pulsar $KEY_F3
  hasta=$((SECONDS + 10))
  until [ -e /tmp/f3-abierta ]; do
    [ $SECONDS -lt $hasta ] || fallar "F3 no abrió su app"
    sleep 0.1
  done
  # Caps Lock on press: its second press turns it off before it goes up.
  teclado abajo $KEY_CAPSLOCK
  teclado arriba $KEY_CAPSLOCK
  teclado pulsar $KEY_B
  teclado abajo $KEY_CAPSLOCK
  if [ -n "${BLOQ_MAYUS_X11:-}" ]; then
    # On X11 a held Caps Lock key keeps Lock among the base modifiers (XKB's own action, before any
    # client sees the press), so a key typed while it is down comes out capital whatever the lock:
    # the lock itself, which the desktop shows on the keyboard's LED, is what must be off by then.
    teclado led 1 0 5
    esperar_linea /tmp/teclado.log '^led 1 0 ' 10 || fallar "el teclado no contestó por su LED"
    grep -q '^led 1 0 si' /tmp/teclado.log ||
      fallar "Bloq Mayús no se apagó al apretarse (el LED siguió prendido)"
    teclado arriba $KEY_CAPSLOCK
    teclado pulsar $KEY_C
  else
    teclado pulsar $KEY_C
    teclado arriba $KEY_CAPSLOCK
  fi
  teclado pulsar $KEY_D
  esperar_escrito 'a@Bcd'
  echo "bien: a, Super+2 → @ (latam), F3 abre su app y no llega, Bloq Mayús al apretar"
  # The lone Super, heard through the service's modifier news; Super+2 above opened nothing.
  [ ! -e /tmp/super-sola ] || fallar "Super+2 abrió la vista de la tecla Super sola"
  teclado abajo $KEY_LEFTMETA
  teclado espera 0.05
  teclado arriba $KEY_LEFTMETA
  hasta=$((SECONDS + 10))
  until [ -e /tmp/super-sola ]; do
    [ $SECONDS -lt $hasta ] || fallar "la tecla Super sola no abrió su vista"
    sleep 0.1
  done
  echo "bien: la tecla Super sola abre su vista"

  marcar
  teclado inundar 5000 /tmp/esperado.txt ${PAUSA_INUNDACION:-0.002} ${SUPER2_CADA:-50}
  esperar_linea /tmp/teclado.log '^hecho inundar' 200 || fallar "la inundación no terminó"
  esperar_escrito "$(cat /tmp/esperado.txt)" 60
  if [ "${SUPER2_CADA:-50}" = 0 ]; then
    echo "bien: 5000 teclas llegaron completas y en orden"
  else
    echo "bien: 5000 teclas con Super+2 entre ellas llegaron completas y en orden"
  fi

  marcar
  kill -STOP $PID_TRAMOLA
  inicio=$(date +%s.%N)
  teclado pulsar $KEY_F3
  teclado pulsar $KEY_X
  # F3's escape sequence (whichever the terminal sends), then the x.
  hasta=$((SECONDS + 3))
  until escrito | cat -v | grep -q '^\^\[.*x$'; do
    [ $SECONDS -lt $hasta ] || fallar "con Tramola detenida, el terminal recibió «$(escrito | cat -v)»"
    sleep 0.05
  done
  fin=$(date +%s.%N)
  echo "bien: con Tramola detenida, F3 y la x llegaron en $(awk -v a="$inicio" -v b="$fin" 'BEGIN {printf "%.2f", b - a}') s"
  # The panic chord lets every keyboard go, whatever the application does. It is the service's:
  # where the service holds no keyboard (X11, whose grabs take the keys: SIN_PANICO) it has none
  # to let go.
  if [ -z "${SIN_PANICO:-}" ]; then
  marcar
  teclado abajo $KEY_BACKSPACE
  teclado abajo $KEY_ESC
  teclado abajo $KEY_ENTER
  teclado espera 0.2
  teclado arriba $KEY_ENTER
  teclado arriba $KEY_ESC
  teclado arriba $KEY_BACKSPACE
  esperar_linea /tmp/entrada.log 'teclado suelto: Teclado de prueba' 5 ||
    fallar "Retroceso+Esc+Intro no soltó el teclado"
  teclado pulsar $KEY_Z
  hasta=$((SECONDS + 3))
  until escrito | grep -q 'z$'; do
    [ $SECONDS -lt $hasta ] || fallar "tras el acorde de pánico llegó «$(escrito | cat -v)»"
    sleep 0.05
  done
  kill -CONT $PID_TRAMOLA
  echo "bien: el acorde de pánico soltó el teclado con Tramola detenida"
  else
  kill -CONT $PID_TRAMOLA
  fi

  marcar
  kill -KILL $PID_TRAMOLA
  sleep 0.5
  teclado pulsar $KEY_Y
  esperar_escrito 'y' 2
  echo "bien: con Tramola muerta, las teclas llegan"
}
