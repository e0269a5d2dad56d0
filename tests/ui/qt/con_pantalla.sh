#!/bin/sh
# Runs a Qt test on a virtual display (xvfb-run), or on the display there is; without either the
# test is skipped (exit 77), never failed.
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
fi
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi
echo "Sin pantalla ni xvfb-run: no se prueban las ventanas." >&2
exit 77
