#!/bin/sh
# Resident memory of the idle lid helper, twice: with pmset (no D-Bus connection) and with logind
# and UPower on a system bus of its own (python3-dbusmock's stand-ins on a private dbus-daemon,
# the connection open for the whole run). Each run starts tramola-zevadizi on a temporary socket
# and log, lets it start up and tick, asks it for its state once, and reads VmRSS (and the peak,
# VmHWM) from /proc.
#
#   bench/memoria_zevadizi.sh [TRAMOLA_ZEVADIZI] [SECONDS]
#     default: build/release/src/main/tramola-zevadizi, 7 seconds (past the first tick)
set -eu
ayudante=${1:-build/release/src/main/tramola-zevadizi}
segundos=${2:-7}
tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=""
trap 'for p in $pids; do kill $p 2>/dev/null; wait $p 2>/dev/null; done; rm -rf "$tmp"' EXIT

# medir NOMBRE OPCIONES...: one run of the helper with those options.
medir() {
  nombre=$1
  shift
  rm -rf "$tmp/run"
  "$ayudante" --socket "$tmp/run/z.sock" --registro "$tmp/$nombre.log" "$@" 2>"$tmp/$nombre.err" &
  pid=$!
  sleep "$segundos"
  /usr/bin/python3 - "$tmp/run/z.sock" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"estado\n")
print("respuesta:", s.makefile().readline().strip())
s.close()
PY
  sleep 1
  echo "$nombre: $(head -n 1 "$tmp/$nombre.err")"
  grep -E '^(VmRSS|VmHWM)' /proc/$pid/status | sed "s/^/$nombre: /"
  kill $pid
  wait $pid 2>/dev/null || true
}

printf '#!/bin/sh\nexit 0\n' > "$tmp/pmset"
chmod 755 "$tmp/pmset"
medir pmset --pmset "$tmp/pmset"

if [ -x /usr/bin/dbus-daemon ] && /usr/bin/python3 -c 'import dbusmock' 2>/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$tmp/bus" --print-address=3 \
    3>"$tmp/direccion" 2>/dev/null &
  pids="$pids $!"
  sleep 1
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$tmp/direccion")
  export DBUS_SYSTEM_BUS_ADDRESS
  /usr/bin/python3 -m dbusmock --system -t logind >/dev/null 2>&1 &
  pids="$pids $!"
  /usr/bin/python3 -m dbusmock --system -t upower >/dev/null 2>&1 &
  pids="$pids $!"
  sleep 3
  medir logind --pmset "$tmp/no-hay-pmset"
else
  echo "logind: sin dbus-daemon o python3-dbusmock, no se mide"
fi
