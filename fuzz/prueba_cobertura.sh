#!/bin/sh
# Checks that cobertura.sh tells a finding: with a target that fails as libFuzzer does (a report
# on its output, the input written under -artifact_prefix, status 1), the script exits with that
# status, keeps the input and the output, and prints the report.
set -eu
raiz=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build/fuzz"
cat >"$tmp/build/fuzz/fuzz_prueba" <<'FIN'
#!/bin/sh
prefijo="$(dirname "$0")/"
for a in "$@"; do case $a in -artifact_prefix=*) prefijo=${a#-artifact_prefix=} ;; esac; done
echo "#2	INITED cov: 10 ft: 10 corp: 1/1b exec/s: 0 rss: 30Mb"
echo "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011"
echo "    #0 0x55d0 in leerAlgo /src/algo.cpp:10:3"
printf 'x' >"${prefijo}crash-0123abcd"
echo "Test unit written to ${prefijo}crash-0123abcd"
exit 1
FIN
chmod +x "$tmp/build/fuzz/fuzz_prueba"

estado=0
"$raiz/fuzz/cobertura.sh" "$tmp/build" prueba 1 >"$tmp/salida" 2>&1 || estado=$?
falla() {
  echo "prueba_cobertura: $1" >&2
  sed 's/^/  /' "$tmp/salida" >&2
  exit 1
}
[ "$estado" -eq 1 ] || falla "cobertura.sh salió con $estado, no con el estado del objetivo (1)"
hallazgos="$tmp/build/fuzz/hallazgos/prueba"
[ -f "$hallazgos/crash-0123abcd" ] || falla "no quedó la entrada en $hallazgos"
grep -q "leerAlgo /src/algo.cpp" "$hallazgos/salida.txt" || falla "no quedó la salida en $hallazgos"
grep -q "#0 0x55d0 in leerAlgo" "$tmp/salida" || falla "no mostró la pila"
grep -q "crash-0123abcd" "$tmp/salida" || falla "no nombró la entrada"
echo "prueba_cobertura: bien"
