#!/bin/bash
# The rig itself, on the host: a command's output, stderr and exit status come back, it gets its
# environment and its folder, it writes a shared folder and nothing else of the host's; a guest
# that cannot start is told apart from the command's failure.
set -u
rig=$(cd "$(dirname "$0")" && pwd)/correr_en_vm.sh
"$rig" --puede >/dev/null || { echo "vm: $("$rig" --puede)"; exit 77; }
fallar() { echo "FALLA: $*" >&2; exit 1; }

compartida=$(mktemp -d)
trap 'rm -rf "$compartida"' EXIT
cd "$compartida"
salida=$("$rig" -e 'SALUDO=hola mundo' -c "$compartida" -- sh -c '
  echo "$SALUDO desde $(pwd)"; echo aviso >&2; echo dato >escrito
  touch /etc/del-invitado; ls /dev/uinput; exit 3' 2>"$compartida/errores")
estado=$?
[ $estado = 3 ] || fallar "el estado de la orden es $estado, no 3"
[ "$salida" = "hola mundo desde $compartida
/dev/uinput" ] || fallar "la salida es: $salida"
grep -qx aviso "$compartida/errores" || fallar "stderr no volvió: $(cat "$compartida/errores")"
[ "$(cat "$compartida/escrito")" = dato ] || fallar "la carpeta compartida no se escribió"
[ ! -e /etc/del-invitado ] || fallar "el invitado escribió la raíz del anfitrión"

"$rig" -q -no-such-option true 2>"$compartida/errores"
estado=$?
[ $estado = 125 ] || fallar "una máquina que no arranca da $estado, no 125"
grep -q '^vm: ' "$compartida/errores" || fallar "sin la línea que dice por qué"
echo "bien: salida, errores, estado, entorno, carpeta y carpeta compartida; el arranque fallido"
