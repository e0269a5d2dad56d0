#!/bin/sh
# The idle keyboard service's memory and wake-ups, on a real kernel (it needs /dev/uinput and
# /dev/input): run through the rig, it starts tramola-entrada, with no application connected or
# with CLIENTE (build/release/tests/vm/cliente_entrada) as the application holding the keyboards,
# lets it settle, and prints its resident memory and its context switches over SEGUNDOS (30 by
# default). An idle service waits in poll() with no time-out: it should wake for nothing.
#
#   tests/vm/correr_en_vm.sh -- bench/entrada_reposo.sh build/release/src/main/tramola-entrada [SEGUNDOS [CLIENTE]]
set -eu
entrada=$1
segundos=${2:-30}
cliente=${3:+$(realpath "$3")}
"$entrada" --socket /run/entrada-reposo.sock --sin-logind --aplicacion "${cliente:-/bin/true}" \
  2>/tmp/entrada.log &
pid=$!
sleep 2
como="sin aplicación"
if [ -n "$cliente" ]; then
  "$cliente" /run/entrada-reposo.sock >/dev/null &
  como="con la aplicación conectada"
fi
sleep 2
kill -0 $pid || { cat /tmp/entrada.log >&2; exit 1; }
cambios() { awk '/ctxt_switches/ { n += $2 } END { print n }' /proc/$pid/status; }
antes=$(cambios)
sleep "$segundos"
despues=$(cambios)
echo "tramola-entrada en reposo, $como: $(awk '/VmRSS/ { print $2, $3 }' /proc/$pid/status) residentes," \
  "$((despues - antes)) cambios de contexto en $segundos s"
kill $pid
wait $pid || true
