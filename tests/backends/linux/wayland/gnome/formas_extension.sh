#!/bin/sh
# Both forms of the GNOME Shell extension parse as what their Shell loads them as: the one for
# GNOME 43-44 as a script, the one for 45 and later as an ES module. Outside the Shell they stop
# at its modules (Meta's typelib, resource:///org/gnome/shell/…), which is after parsing; only a
# syntax error fails. The 43 form also runs for real in prueba_escritorio_gnome.
#
# Usage: formas_extension.sh EXTENSIONS_FOLDER   (exits 77, skipped, without gjs)
set -eu
carpeta=${1:?usage: formas_extension.sh EXTENSIONS_FOLDER}
if ! command -v gjs >/dev/null 2>&1; then
  echo "falta gjs (paquete gjs)"
  exit 77
fi
fallo=0
for forma in "tramola-gnome43@quorvane.com:" "tramola@quorvane.com:-m"; do
  uuid=${forma%%:*}
  opcion=${forma#*:}
  # shellcheck disable=SC2086 # the option is empty for a script
  salida=$(gjs $opcion "$carpeta/$uuid/extension.js" 2>&1 || true)
  if printf '%s' "$salida" | grep -q "SyntaxError"; then
    echo "$uuid no se puede leer:"
    printf '%s\n' "$salida" | grep "SyntaxError"
    fallo=1
  fi
done
exit $fallo
