#!/usr/bin/env python3
"""Writes a large scenario for tramola-sim on standard output, to measure its memory.

  escenario_grande.py pasos BYTES    a demo-like timeline (taps, swipes, wakes, settings) of about
                                     BYTES bytes: tens of thousands of steps and transcript lines
  escenario_grande.py gesto CUADROS  one four-finger swipe of CUADROS frames, the lift included
"""
import sys

# One round of the timeline, at offset t: a three-finger tap, a four-finger swipe up, a settings
# edit and a wake. Every step leaves lines in the transcript.
RONDA = [
    (0.0, '"cuadro": [[0.45, 0.5], [0.5, 0.52], [0.55, 0.5]]'),
    (0.15, '"cuadro": []'),
    (0.3, '"cuadro": [[0.45, 0.5], [0.5, 0.52], [0.55, 0.5]]'),
    (0.45, '"cuadro": []'),
    (0.6, '"gesto": {"desde": [[0.4, 0.3], [0.47, 0.32], [0.53, 0.32], [0.6, 0.3]], '
          '"hasta": [[0.4, 0.55], [0.47, 0.57], [0.53, 0.57], [0.6, 0.55]], '
          '"duracion": 0.1, "hz": 30}'),
    (1.0, '"ajuste": {"clave": "zonaBrillo", "valor": 0.25}'),
    (1.1, '"despertar": true'),
]
PERIODO = 1.5


def pasos(bytes_objetivo):
    sys.stdout.write('{\n  "pasos": [\n')
    escritos = 0
    ronda = 0
    primero = True
    while escritos < bytes_objetivo:
        base = ronda * PERIODO
        for desfase, paso in RONDA:
            linea = ('' if primero else ',\n') + '    {"t": %.2f, %s}' % (base + desfase, paso)
            primero = False
            sys.stdout.write(linea)
            escritos += len(linea)
        ronda += 1
    sys.stdout.write('\n  ]\n}\n')


def gesto(cuadros):
    # n = round(duracion * hz) intervals give n + 1 frames, and the lift one more.
    hz = 1000
    duracion = (cuadros - 2) / hz
    sys.stdout.write(
        '{"pasos": [{"t": 0, "gesto": {"desde": [[0.4, 0.3], [0.47, 0.32], [0.53, 0.32], [0.6, 0.3]], '
        '"hasta": [[0.4, 0.55], [0.47, 0.57], [0.53, 0.57], [0.6, 0.55]], '
        '"duracion": %r, "hz": %d}}]}\n' % (duracion, hz))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('pasos', 'gesto'):
        sys.stderr.write(__doc__)
        return 2
    n = int(sys.argv[2])
    (pasos if sys.argv[1] == 'pasos' else gesto)(n)
    return 0


if __name__ == '__main__':
    sys.exit(main())
