#!/bin/sh
# Runs one fuzz target for a while on a scratch copy of its seed corpus (the tree's corpus stays
# as it is) and prints the coverage it reached. When the target fails, the input that made it
# fail and the whole output (with the stack) are kept in BUILD_DIR/fuzz/hallazgos/TARGET/, the
# stack is printed, and the script exits with the target's status.
#   fuzz/cobertura.sh BUILD_DIR TARGET [SECONDS]
# e.g. fuzz/cobertura.sh build/fuzz escenario 180
set -eu
build=$1
objetivo=$2
segundos=${3:-180}
raiz=$(cd "$(dirname "$0")/.." && pwd)
semillas="$raiz/fuzz/corpus/$objetivo"
hallazgos="$(cd "$build" && pwd)/fuzz/hallazgos/$objetivo"
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
mkdir "$trabajo/corpus"
mkdir -p "$hallazgos"
[ -d "$semillas" ] && cp "$semillas"/* "$trabajo/corpus/"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
estado=0
"$build/fuzz/fuzz_$objetivo" -max_total_time="$segundos" -print_final_stats=1 \
  -artifact_prefix="$hallazgos/" "$trabajo/corpus" >"$trabajo/salida" 2>&1 || estado=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$trabajo/salida" | sed 's/^/  /' || true
grep -E 'stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$trabajo/salida" |
  sed 's/^/  /' || true
if [ "$estado" -ne 0 ]; then
  cp "$trabajo/salida" "$hallazgos/salida.txt"
  {
    echo "fuzz_$objetivo falló (estado $estado). Quedan en $hallazgos:"
    ls -1 "$hallazgos" | sed 's/^/  /'
    # From the sanitizer's or libFuzzer's report to the end: what failed and where.
    informe=$(sed -n '/^==[0-9]*==\|runtime error/,$p' "$trabajo/salida")
    [ -n "$informe" ] && echo "$informe" || tail -n 40 "$trabajo/salida"
  } >&2
  exit "$estado"
fi
