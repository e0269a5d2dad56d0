#!/usr/bin/env python3
"""Replays a long generated touchpad recording with `tramola grabacion`, in both formats: frames
per second by wall and by CPU time (user + system) and the peak resident set size, from the
resource usage the kernel reports.
Each replay runs VECES times; the figures are the fastest run's, the peak the largest.

The recording is three- and four-finger taps and swipes one after another, with the touchpad and
the writers of tests/data/generar_grabaciones.py, cut after exactly FRAMES frames.

Then the peak memory and the answer of `tramola grabacion` on files that are no recording: an
endless one (/dev/zero), 300 MB of one line, and a YAML value that runs on for 300 MB of lines;
beside an empty file, the program's own floor.

    python3 bench/reproducir_grabacion.py [TRAMOLA] [FRAMES] [VECES]
        default: build/release/src/main/tramola 100000 5
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data"))
import generar_grabaciones as gen  # noqa: E402

# (fingers, x, y, duration, to): a tap, swipes each way, a drift, a slow touch.
TOQUES = [
    (3, 0.5, 0.5, 0.15, None),
    (3, 0.9, 0.3, 0.3, (0.9, 0.5)),
    (4, 0.4, 0.5, 0.3, (0.6, 0.5)),
    (3, 0.5, 0.6, 0.3, (0.5, 0.45)),
    (4, 0.5, 0.3, 0.3, (0.5, 0.4)),
    (3, 0.4, 0.5, 0.1, (0.47, 0.5)),
    (4, 0.5, 0.5, 0.45, None),
]


def touchpad_largo(cuadros):
    tp = gen.Touchpad(5)
    t, i, hechos = 1.0, 0, 0
    while hechos < cuadros:
        antes = len(tp.eventos)
        n, x, y, d, hasta = TOQUES[i % len(TOQUES)]
        t = tp.toque(t, n, x, y, d, hasta) + 0.2
        hechos += sum(1 for e in tp.eventos[antes:] if e[1] == gen.EV_SYN)
        i += 1
    # Cut after the last frame asked for: its touch may be left with fingers down.
    sobran = hechos - cuadros
    while sobran > 0:
        tp.eventos.pop()
        if tp.eventos[-1][1] == gen.EV_SYN:
            sobran -= 1
    return tp


def medir(tramola, ruta):
    """(exit status, first line of standard error, peak KiB) of one replay, as /usr/bin/time
    measures it."""
    with tempfile.NamedTemporaryFile() as pico, tempfile.TemporaryFile() as errores:
        estado = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", pico.name, tramola,
                                  "grabacion", "--omision", ruta], stdout=subprocess.DEVNULL,
                                 stderr=errores)
        errores.seek(0)
        primera = errores.readline().decode(errors="replace").rstrip()
        kib = int(open(pico.name).read().split()[-1])
    return estado, primera, kib


def escribir_repetido(ruta, comienzo, pedazo, total):
    """Writes `comienzo`, then `pedazo` over and over up to `total` bytes."""
    with open(ruta, "wb") as f:
        f.write(comienzo)
        escritos = len(comienzo)
        while escritos < total:
            f.write(pedazo)
            escritos += len(pedazo)


def hostiles(tramola):
    with tempfile.TemporaryDirectory() as tmp:
        vacio = os.path.join(tmp, "vacio.evemu")
        open(vacio, "wb").close()
        linea = os.path.join(tmp, "una-linea.evemu")
        escribir_repetido(linea, b"N: x\n", b"n" * (1 << 20), 300_000_000)
        valor = os.path.join(tmp, "valor-largo.yml")
        escribir_repetido(valor, b'devices:\n- evdev:\n    name: "', b"n" * 999 + b"\n",
                          300_000_000)
        for nombre, ruta in (("un archivo vacío", vacio),
                             ("/dev/zero", "/dev/zero"),
                             ("300 MB de una línea", linea),
                             ("un valor de YAML de 300 MB", valor)):
            estado, error, kib = medir(tramola, ruta)
            error = error.replace(ruta, "ARCHIVO")
            print(f"{nombre:27s} estado {estado}, pico {kib / 1024:5.1f} MB: {error}")


def reproducir(tramola, ruta):
    """(wall s, CPU s, peak KiB, touches printed) of one replay with the default settings. The peak
    is what /usr/bin/time measures of tramola alone; the CPU time, to the microsecond, is of
    /usr/bin/time and the tramola it waits for (the former's is negligible)."""
    with tempfile.NamedTemporaryFile() as pico, tempfile.TemporaryFile() as salida:
        inicio = time.perf_counter()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", pico.name, tramola, "grabacion",
                              "--omision", ruta], stdout=salida, stderr=subprocess.DEVNULL)
        _, estado, uso = os.wait4(p.pid, 0)
        pared = time.perf_counter() - inicio
        p.returncode = os.waitstatus_to_exitcode(estado)
        if p.returncode != 0:
            sys.exit(f"{tramola} grabacion {ruta}: estado {p.returncode}")
        salida.seek(0)
        lineas = sum(1 for linea in salida if not linea.startswith(b'{"resumen"'))
        kib = int(open(pico.name).read().split()[-1])
    return pared, uso.ru_utime + uso.ru_stime, kib, lineas


def main(tramola, cuadros, veces):
    tp = touchpad_largo(cuadros)
    with tempfile.TemporaryDirectory() as tmp:
        for formato, escribir in (("evemu", gen.evemu), ("libinput", gen.libinput)):
            ruta = os.path.join(tmp, "grabacion." + formato)
            escribir(tp, "Touchpad largo", ruta)
            corridas = [reproducir(tramola, ruta) for _ in range(veces)]
            pared = min(c[0] for c in corridas)
            cpu = min(c[1] for c in corridas)
            pico = max(c[2] for c in corridas)
            print(f"{formato:8s} {cuadros} cuadros, {os.path.getsize(ruta) / 1e6:5.1f} MB, "
                  f"{corridas[0][3]} toques: {cuadros / pared / 1e6:5.2f} M cuadros/s de pared, "
                  f"{cuadros / cpu / 1e6:5.2f} M cuadros/s de CPU, pico {pico / 1024:6.1f} MB")
    hostiles(tramola)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/release/src/main/tramola",
         int(sys.argv[2]) if len(sys.argv) > 2 else 100000,
         int(sys.argv[3]) if len(sys.argv) > 3 else 5)
