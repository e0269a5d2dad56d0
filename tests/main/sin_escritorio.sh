#!/bin/sh
# Fails when the program named by $1 links a library of a real desktop: the toolkit, X11,
# evdev, udev or systemd/D-Bus. tramola-sim must run on any machine, with none of them.
# Exit 77 (skipped) where ldd is missing.
programa="$1"
if ! command -v ldd >/dev/null 2>&1; then
  echo "falta ldd (paquete libc-bin): no se puede revisar $programa"
  exit 77
fi
bibliotecas=$(ldd "$programa") || exit 1
prohibidas=$(printf '%s\n' "$bibliotecas" |
  grep -E 'lib(Qt[0-9]|X11|Xtst|Xi|Xext|xcb|evdev|udev|systemd|dbus)' || true)
if [ -n "$prohibidas" ]; then
  echo "$programa enlaza bibliotecas de un escritorio real:"
  printf '%s\n' "$prohibidas"
  exit 1
fi
echo "$programa no enlaza nada de un escritorio real"
