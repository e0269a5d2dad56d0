#!/bin/sh
# How often an idle Tramola wakes up: runs `tramola escritorio` on an X server of its own (Xvfb)
# with no input at all, lets it settle, then counts the context switches of all its threads over
# SEGUNDOS (10 by default) from /proc. A busy loop would show thousands; an idle Tramola wakes only
# for its timers (the device check every 10 s, the tap retry every 5 s while taps are refused).
#
#   bench/despertares.sh [build/release/src/main/tramola] [SEGUNDOS]
set -eu
tramola=${1:-build/release/src/main/tramola}
segundos=${2:-10}
tmp=$(mktemp -d)
trap 'kill $tpid $xpid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$tmp/pantalla" 2>/dev/null &
xpid=$!
i=0
while [ ! -s "$tmp/pantalla" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$tmp/pantalla" ] || { echo "Xvfb no arrancó" >&2; exit 1; }

DISPLAY=":$(cat "$tmp/pantalla")" XDG_CONFIG_HOME="$tmp" "$tramola" escritorio 2>"$tmp/registro" &
tpid=$!
sleep 2

cambios() {
  total=0
  for t in /proc/$tpid/task/*/status; do
    v=$(awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v+n}' "$t")
    total=$((total + v))
  done
  echo $total
}
hilos=$(ls /proc/$tpid/task | wc -l)
antes=$(cambios)
sleep "$segundos"
despues=$(cambios)
echo "hilos: $hilos"
echo "despertares en $segundos s: $((despues - antes))"
echo "registro:"
sed 's/^/  /' "$tmp/registro"
