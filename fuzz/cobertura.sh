#!/bin/sh
# Runs one fuzz target for a while on a scratch copy of its seed corpus (the tree's corpus stays
# as it is) and prints the coverage it reached.
#   fuzz/cobertura.sh BUILD_DIR TARGET [SECONDS]
# e.g. fuzz/cobertura.sh build/fuzz escenario 180
set -eu
build=$1
objetivo=$2
segundos=${3:-180}
raiz=$(cd "$(dirname "$0")/.." && pwd)
semillas="$raiz/fuzz/corpus/$objetivo"
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
mkdir "$trabajo/corpus"
[ -d "$semillas" ] && cp "$semillas"/* "$trabajo/corpus/"
"$build/fuzz/fuzz_$objetivo" -max_total_time="$segundos" -print_final_stats=1 \
  "$trabajo/corpus" >"$trabajo/salida" 2>&1 || true
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$trabajo/salida" | sed 's/^/  /'
grep -E 'stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$trabajo/salida" |
  sed 's/^/  /'
