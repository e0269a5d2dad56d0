#!/bin/sh
# How often an idle Tramola wakes up: runs `tramola escritorio` on an X server of its own (Xvfb)
# with no input at all and its settings window closed, lets it settle, then counts the context
# switches of all its threads over SEGUNDOS (60 by default) from /proc, in total and per thread.
# A loop that polls would show one or more per tick; an idle Tramola wakes only for the timers it
# really has (the device check every 10 s, the tap retry every 5 s while taps are refused, the
# permission check every 2 s).
#
#   bench/despertares.sh [build/release/src/main/tramola] [SEGUNDOS]
set -eu
tramola=${1:-build/release/src/main/tramola}
segundos=${2:-60}
tmp=$(mktemp -d)
tpid=
trap 'kill $tpid $xpid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$tmp/pantalla" 2>/dev/null &
xpid=$!
i=0
while [ ! -s "$tmp/pantalla" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$tmp/pantalla" ] || { echo "Xvfb no arrancó" >&2; exit 1; }

# The settings window opens by itself only on the first launch: say it was opened already, so
# the copy measured has no window at all. Its own runtime folder, so that it never meets another
# copy's socket.
mkdir -m 700 "$tmp/run"
XDG_CONFIG_HOME="$tmp" "$tramola" defaults write yaAbrioAjustes true
DISPLAY=":$(cat "$tmp/pantalla")" XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" \
  "$tramola" escritorio 2>"$tmp/registro" &
tpid=$!
i=0
while ! grep -q "corriendo en este escritorio" "$tmp/registro" && [ $i -lt 100 ]; do
  kill -0 $tpid 2>/dev/null || break
  sleep 0.1
  i=$((i + 1))
done
if ! grep -q "corriendo en este escritorio" "$tmp/registro"; then
  # Another copy of the same user running on this machine makes this one show an alert and end.
  echo "Tramola no llegó a correr; su registro:" >&2
  sed 's/^/  /' "$tmp/registro" >&2
  exit 1
fi
sleep 2

# One line per thread: its id, its name, and its context switches so far.
cambios() {
  for t in /proc/$tpid/task/*; do
    awk -v id="${t##*/}" -v nombre="$(cat "$t/comm")" \
      '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2}
       END {print id, nombre, v+n}' "$t/status"
  done
}
cambios >"$tmp/antes"
sleep "$segundos"
cambios >"$tmp/despues"
echo "despertares en $segundos s, por hilo:"
awk 'NR == FNR {antes[$1] = $NF; next}
     {n = $NF - antes[$1]; total += n; $NF = ""; printf "  %6d  %s\n", n, $0}
     END {print "total: " total}' "$tmp/antes" "$tmp/despues"
echo "registro:"
sed 's/^/  /' "$tmp/registro"
