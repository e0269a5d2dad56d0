#!/bin/sh
# Every C++ source of the tree formatted as .clang-format says. `make formato` formats them.
# Usage: formato.sh SOURCE_DIR
set -eu
fuente=${1:?usage: formato.sh SOURCE_DIR}
if ! command -v clang-format >/dev/null 2>&1; then
  echo "falta clang-format (paquete clang-format)"
  exit 77
fi
cd "$fuente"
lista=$(mktemp)
trap 'rm -f "$lista"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' >"$lista"
else
  find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 >"$lista"
fi
if ! xargs -0 clang-format --dry-run -Werror <"$lista" 2>&1 | grep -E '^[^ ].*: (error|warning):' | cut -d: -f1 | sort -u | sed 's/^/sin formato: /' | grep . ; then
  exit 0
fi
echo "Para arreglarlo: make formato"
exit 1
