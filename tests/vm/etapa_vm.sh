#!/bin/bash
# The guest's second stage, on the host's root: PID 1 of the guest, or (argument "systemd") the
# unit systemd runs. Brings up what input tests need (the modules, udev and its input devices),
# runs the command of /vm/orden with its output and status in /vm, and powers the guest off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
. /vm/ajustes

apagar() {
  sync
  echo o >/proc/sysrq-trigger
  sleep 30
}

if [ "${1:-}" != systemd ]; then
  mount -t tmpfs -o mode=0755 run /run
  mkdir -p /run/lock /run/user /dev/pts /dev/shm
  mount -t devpts -o gid=5,mode=0620,ptmxmode=0666 devpts /dev/pts
  mount -t tmpfs -o mode=1777 shm /dev/shm
  hostname tramola-vm
fi
for m in $MODULOS; do
  modprobe "$m" || echo "vm: no se pudo cargar el módulo $m" >>/vm/errores
done
if [ "${1:-}" != systemd ]; then
  /lib/systemd/systemd-udevd --daemon
fi
# Only the devices input tests use: every device would cost seconds more.
udevadm trigger --action=add --subsystem-match=input --subsystem-match=misc \
  --subsystem-match=drm --subsystem-match=graphics
udevadm settle --timeout=30

touch /vm/arranco
(. /vm/orden) </dev/null >/vm/salida 2>>/vm/errores
echo $? >/vm/estado
apagar
