#!/bin/sh
# Resident memory of the idle lid helper: starts tramola-zevadizi on a temporary socket and log
# with a pmset stand-in, lets it start up and tick, asks it for its state once, and reads VmRSS
# (and the peak, VmHWM) from /proc.
#
#   bench/memoria_zevadizi.sh [TRAMOLA_ZEVADIZI] [SECONDS]
#     default: build/release/src/main/tramola-zevadizi, 7 seconds (past the first tick)
set -eu
ayudante=${1:-build/release/src/main/tramola-zevadizi}
segundos=${2:-7}
tmp=$(mktemp -d)
chmod 755 "$tmp"
printf '#!/bin/sh\nexit 0\n' > "$tmp/pmset"
chmod 755 "$tmp/pmset"
"$ayudante" --socket "$tmp/run/z.sock" --registro "$tmp/z.log" --pmset "$tmp/pmset" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$tmp"' EXIT
sleep "$segundos"
python3 - "$tmp/run/z.sock" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"estado\n")
print("respuesta:", s.makefile().readline().strip())
s.close()
PY
sleep 1
grep -E '^(VmRSS|VmHWM)' /proc/$pid/status
