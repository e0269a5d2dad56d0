#!/bin/bash
# Runs one command in a fresh virtual machine with a real Linux kernel, and returns its output and
# exit status. See tests/vm/README.md for the whole interface; in short:
#
#   tests/vm/correr_en_vm.sh [OPCIONES] [--] ORDEN [ARGUMENTOS...]
#
#   -e VAR=VALOR   an environment variable for the command (repeatable)
#   -c RUTA        a host folder the guest may write, shared at the same path (repeatable)
#   -m MODULO      a kernel module loaded before the command (repeatable; uinput and evdev always)
#   -q ARGUMENTO   one more QEMU argument, as is (repeatable: -q -device -q virtio-vga)
#   -s             the host's systemd boots as PID 1 and runs the command as a unit
#   -t SEGUNDOS    time-out for the whole run, boot included (default 180)
#   -g CARPETA     keep the guest's console log and control files there
#   --puede        only tell whether guests can run here: exit 0, or 1 with the reason
#
# The guest sees the host's / read-only under a tmpfs overlay: whatever it writes outside the
# shared folders is gone when it stops. The command runs as root from the current directory,
# its stdout and stderr come back on the rig's, and its exit status is the rig's. The rig's own
# failures are told on stderr in a line starting with "vm:" and exit with
#   124  the time-out passed after the guest had booted (the command did not end)
#   125  the guest did not boot, or stopped without the command's status
#    77  no guest can run on this machine (no QEMU, no kernel): the line says which is missing
set -u

aqui=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The newest kernel under /boot whose modules are installed, or the one named by the caller.
nucleo() {
  if [ -n "${TRAMOLA_VM_NUCLEO:-}" ]; then
    echo "$TRAMOLA_VM_NUCLEO"
    return
  fi
  local v
  for v in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sed 's|^/boot/vmlinuz-||' | sort -rV); do
    if [ -d "/lib/modules/$v/kernel" ]; then
      echo "$v"
      return
    fi
  done
}

# Empty when guests can run; else why not.
impedimento() {
  command -v qemu-system-x86_64 >/dev/null ||
    { echo "falta qemu-system-x86_64 (paquete qemu-system-x86)"; return; }
  [ -x /bin/busybox ] && file -L /bin/busybox 2>/dev/null | grep -q 'statically linked' ||
    { echo "falta un busybox estático (paquete busybox-static)"; return; }
  local v
  v=$(nucleo)
  [ -n "$v" ] && [ -r "/boot/vmlinuz-$v" ] ||
    { echo "no hay un núcleo legible en /boot con sus módulos (paquete linux-image-amd64)"; return; }
  command -v modprobe >/dev/null || { echo "falta modprobe (paquete kmod)"; return; }
}

entorno=()
compartidas=()
modulos=(uinput evdev)
extra=()
systemd=0
limite=180
guardar=""
while [ $# -gt 0 ]; do
  case "$1" in
    -e) entorno+=("$2"); shift 2 ;;
    -c)
      carpeta=$(cd "$2" 2>/dev/null && pwd) || { echo "vm: no existe la carpeta $2" >&2; exit 2; }
      compartidas+=("$carpeta")
      shift 2 ;;
    -m) modulos+=("$2"); shift 2 ;;
    -q) extra+=("$2"); shift 2 ;;
    -s) systemd=1; shift ;;
    -t) limite=$2; shift 2 ;;
    -g) guardar=$2; shift 2 ;;
    --puede)
      motivo=$(impedimento)
      [ -z "$motivo" ] && exit 0
      echo "$motivo"
      exit 1 ;;
    --) shift; break ;;
    -*) echo "vm: opción desconocida $1 (ver tests/vm/README.md)" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "vm: falta la orden a correr (ver tests/vm/README.md)" >&2
  exit 2
fi
motivo=$(impedimento)
if [ -n "$motivo" ]; then
  echo "vm: no se puede arrancar una máquina virtual: $motivo" >&2
  exit 77
fi
version=$(nucleo)

trabajo=$(mktemp -d "${TMPDIR:-/tmp}/tramola-vm.XXXXXX")
terminar() {
  [ -n "${qemu:-}" ] && kill "$qemu" 2>/dev/null
  if [ -n "$guardar" ]; then
    mkdir -p "$guardar" && cp -r "$trabajo"/. "$guardar"/ 2>/dev/null
  fi
  rm -rf "$trabajo"
}
trap terminar EXIT
trap 'exit 130' INT TERM
control=$trabajo/control
mkdir -p "$control" "$trabajo/inicial/bin" "$trabajo/inicial/m"
chmod 0777 "$control"

# The command, as the guest runs it: its environment, its folder, its words quoted.
{
  echo "cd $(printf '%q' "$PWD") 2>/dev/null || cd /"
  for v in "${entorno[@]}"; do echo "export $(printf '%q' "$v")"; done
  printf 'exec'
  printf ' %q' "$@"
  echo
} >"$control/orden"
{
  echo "MODULOS='${modulos[*]}'"
  echo "SYSTEMD=$systemd"
} >"$control/ajustes"
: >"$control/montajes"
n=0
for c in "${compartidas[@]}"; do
  echo "carpeta$n $c" >>"$control/montajes"
  n=$((n + 1))
done
cp "$aqui/etapa_vm.sh" "$control/etapa"
chmod +x "$control/etapa"

# The initramfs: static busybox, the modules that reach the shared root, and the first stage.
inicial=$trabajo/inicial
cp /bin/busybox "$inicial/bin/busybox"
cp "$aqui/inicio_vm.sh" "$inicial/init"
chmod +x "$inicial/init"
for m in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -S "$version" --show-depends "$m" | awk '$1 == "insmod" {print $2}'
done | awk '!visto[$0]++' | while read -r ko; do
  cp "$ko" "$inicial/m/"
  basename "$ko" >>"$inicial/modulos"
done
(cd "$inicial" && find . | busybox cpio -o -H newc 2>/dev/null) >"$trabajo/inicial.cpio"

argumentos=(
  -accel tcg,thread=multi -cpu max -m 2G -smp 2
  -display none -nic none -no-reboot -nodefaults -vga none
  -serial "file:$trabajo/consola"
  -kernel "/boot/vmlinuz-$version" -initrd "$trabajo/inicial.cpio"
  -append "console=ttyS0 loglevel=4 panic=-1 rw"
  -fsdev local,id=raiz,path=/,security_model=none,readonly=on,multidevs=remap
  -device virtio-9p-pci,fsdev=raiz,mount_tag=raiz
  -fsdev "local,id=control,path=$control,security_model=none"
  -device virtio-9p-pci,fsdev=control,mount_tag=control
)
n=0
for c in "${compartidas[@]}"; do
  argumentos+=(-fsdev "local,id=carpeta$n,path=$c,security_model=none,multidevs=remap"
               -device "virtio-9p-pci,fsdev=carpeta$n,mount_tag=carpeta$n")
  n=$((n + 1))
done
argumentos+=("${extra[@]}")

# Bounded on its own too, should the rig be killed without a chance to stop it.
timeout -s KILL $((limite + 30)) qemu-system-x86_64 "${argumentos[@]}" </dev/null \
  >"$trabajo/qemu.log" 2>&1 &
qemu=$!
fin=$((SECONDS + limite))
while kill -0 "$qemu" 2>/dev/null && [ $SECONDS -lt $fin ]; do sleep 0.2; done
agotado=0
if kill -0 "$qemu" 2>/dev/null; then
  agotado=1
  kill "$qemu"
  wait "$qemu" 2>/dev/null
fi
qemu=""

[ -f "$control/salida" ] && cat "$control/salida"
[ -f "$control/errores" ] && cat "$control/errores" >&2
if [ -s "$control/estado" ]; then
  exit "$(cat "$control/estado")"
fi
contar_consola() {
  echo "vm: las últimas líneas de la consola:" >&2
  tail -n 25 "$trabajo/consola" 2>/dev/null | sed 's/^/vm:   /' >&2
  [ -s "$trabajo/qemu.log" ] && sed 's/^/vm: qemu: /' "$trabajo/qemu.log" >&2
}
if [ ! -e "$control/arranco" ]; then
  if [ $agotado = 1 ]; then
    echo "vm: la máquina no terminó de arrancar en $limite s" >&2
  else
    echo "vm: la máquina se detuvo antes de arrancar" >&2
  fi
  contar_consola
  exit 125
fi
if [ $agotado = 1 ]; then
  echo "vm: se agotó el tiempo ($limite s): la orden no terminó" >&2
  contar_consola
  exit 124
fi
echo "vm: la máquina se detuvo sin dar el estado de la orden" >&2
contar_consola
exit 125
