#!/bin/busybox sh
# The guest's first stage, /init of the initramfs correr_en_vm.sh makes: mounts the host's root
# read-only under a tmpfs overlay, the control folder and the shared folders, and hands over to
# the second stage (etapa_vm.sh) or to systemd.
/bin/busybox mkdir -p /proc /sys /dev /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

falla() {
  echo "vm: $*"
  echo o >/proc/sysrq-trigger
  sleep 10
}

for m in $(cat /modulos); do insmod "/m/$m" || falla "no se pudo cargar $m"; done

mkdir -p /raiz /capa /nuevo
# Reads are cached (the host's tree does not change under a test); msize lets one request carry
# what a program's page-in needs.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 raiz /raiz ||
  falla "no se pudo montar la raíz del anfitrión"
mount -t tmpfs -o mode=0755 capa /capa
mkdir -p /capa/arriba /capa/trabajo
mount -t overlay -o lowerdir=/raiz,upperdir=/capa/arriba,workdir=/capa/trabajo overlay /nuevo ||
  falla "no se pudo montar la capa sobre la raíz"

# The guest's /tmp is its own: the host's X sockets and locks, and whatever else lives there, must
# not show through (and systemd-tmpfiles empties it at boot). Shared folders
# under it are mounted on top.
mount -t tmpfs -o mode=1777 tmp /nuevo/tmp
mkdir -m 1777 /nuevo/tmp/.X11-unix

mkdir -p /nuevo/vm
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 control /nuevo/vm ||
  falla "no se pudo montar la carpeta de control"
while read -r etiqueta ruta; do
  [ -n "$etiqueta" ] || continue
  mkdir -p "/nuevo$ruta"
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 "$etiqueta" "/nuevo$ruta" ||
    falla "no se pudo montar $ruta"
done </nuevo/vm/montajes

# The host may run in a container: systemd must not believe the guest does.
rm -f /nuevo/.dockerenv /nuevo/run/.containerenv

. /nuevo/vm/ajustes
for d in proc sys dev; do mount --move "/$d" "/nuevo/$d"; done
if [ "$SYSTEMD" = 1 ]; then
  u=/nuevo/etc/systemd/system
  mkdir -p "$u"
  cat >"$u/tramola-vm.service" <<'FIN'
[Unit]
Description=The command of the test
After=systemd-logind.service dbus.service systemd-udevd.service
Wants=systemd-logind.service dbus.service

[Service]
Type=oneshot
ExecStart=/vm/etapa systemd
StandardOutput=journal+console
FIN
  cat >"$u/tramola-vm.target" <<'FIN'
[Unit]
Description=The test's guest
Requires=basic.target tramola-vm.service
After=basic.target
FIN
  ln -sf tramola-vm.target "$u/default.target"
  # What a guest has no use for: no network, no getty on a console nobody reads.
  for s in systemd-networkd.service systemd-resolved.service systemd-timesyncd.service \
           getty@.service serial-getty@.service console-getty.service \
           systemd-random-seed.service systemd-journal-flush.service apt-daily.timer \
           apt-daily-upgrade.timer e2scrub_all.timer fstrim.timer man-db.timer \
           postgresql.service cron.service ssh.service; do
    ln -sf /dev/null "$u/$s"
  done
  : >/nuevo/etc/fstab
  exec switch_root /nuevo /lib/systemd/systemd --log-level=warning --show-status=false
fi
exec switch_root /nuevo /vm/etapa
