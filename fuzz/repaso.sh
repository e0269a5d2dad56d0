#!/bin/sh
# Builds the libFuzzer targets (the fuzz preset: Clang, ASan and UBSan) and runs each once on
# every input kept in its corpus, fuzz/corpus/<target>/, so that the targets keep building with
# the Clang the system has and no input kept there fails again. `make test` runs it; the build
# folder, build/fuzz, is kept from one run to the next.
#   fuzz/repaso.sh
set -eu
raiz=$(cd "$(dirname "$0")/.." && pwd)
build="$raiz/build/fuzz"
cd "$raiz"

objetivos=""
for fuente in fuzz/*_fuzz.cpp; do
  objetivo=$(basename "$fuente" _fuzz.cpp)
  objetivos="$objetivos $objetivo"
done

if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$raiz/build"
  lanzador=""
  command -v ccache >/dev/null && lanzador="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  cmake --preset fuzz $lanzador >"$raiz/build/fuzz-configuracion.log" 2>&1 || {
    cat "$raiz/build/fuzz-configuracion.log" >&2
    echo "fuzz: no se pudo configurar build/fuzz (cmake --preset fuzz)" >&2
    exit 1
  }
fi
# Only the targets and what they link, not the whole program.
metas=""
for objetivo in $objetivos; do metas="$metas --target fuzz_$objetivo"; done
# shellcheck disable=SC2086
cmake --build "$build" -j2 $metas || {
  echo "fuzz: los objetivos no compilan con el preset fuzz (build/fuzz, $(clang++ --version | head -n 1))" >&2
  exit 1
}

trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
# A finding of UBSan fails the run as one of ASan does.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fallas=0
for objetivo in $objetivos; do
  corpus="fuzz/corpus/$objetivo"
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "fuzz: fuzz_$objetivo no tiene entradas en $corpus" >&2
    fallas=$((fallas + 1))
    continue
  fi
  # Given files rather than a folder, libFuzzer runs each once, whole, and names it first.
  # shellcheck disable=SC2046
  if "$build/fuzz/fuzz_$objetivo" -artifact_prefix="$trabajo/" $(find "$corpus" -type f | sort) \
    >"$trabajo/salida" 2>&1; then
    echo "fuzz: fuzz_$objetivo: $(find "$corpus" -type f | wc -l) entradas, ninguna falla"
  else
    entrada=$(sed -n 's/^Running: //p' "$trabajo/salida" | tail -n 1)
    echo "fuzz: fuzz_$objetivo falló con la entrada $entrada:" >&2
    informe=$(sed -n '/^==[0-9]*==\|runtime error/,$p' "$trabajo/salida")
    [ -n "$informe" ] || informe=$(tail -n 40 "$trabajo/salida")
    echo "$informe" | sed 's/^/  /' >&2
    fallas=$((fallas + 1))
  fi
done
[ "$fallas" -eq 0 ]
