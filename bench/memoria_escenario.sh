#!/bin/sh
# Peak memory of tramola-sim on large generated scenarios (the maximum resident set size that
# /usr/bin/time -v reports), next to the size of the input.
#
#   bench/memoria_escenario.sh [TRAMOLA_SIM]     default: build/release/src/main/tramola-sim
set -eu
sim=${1:-build/release/src/main/tramola-sim}
dir=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

medir() {  # NAME GENERATOR-ARGS…
  nombre=$1
  shift
  python3 "$dir/escenario_grande.py" "$@" > "$tmp/$nombre.json"
  estado=0
  /usr/bin/time -v "$sim" "$tmp/$nombre.json" > "$tmp/$nombre.out" 2> "$tmp/$nombre.time" || estado=$?
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/$nombre.time")
  printf '%-34s entrada %9d bytes  salida %9d líneas  estado %d  pico %7d KiB\n' \
    "$nombre ($*)" "$(wc -c < "$tmp/$nombre.json")" "$(wc -l < "$tmp/$nombre.out")" "$estado" "$rss"
}

medir pasos pasos 16000000
medir gesto-aceptado gesto 2000000
medir gesto-rechazado gesto 2000002
