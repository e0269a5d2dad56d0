#!/usr/bin/env python3
"""The search for the last download against `ls -t --time=birth`, side by side on one real folder.

Builds a folder of N empty files in a temporary directory (on $TMPDIR's file system), then times,
in alternating rounds, `medir_descarga FOLDER` (one buscarMasReciente over the POSIX listing) and
`ls -t --time=birth FOLDER` (LC_ALL=C, output to /dev/null). Both are whole processes started the
same way, so start-up counts on both sides. Prints the median and the fastest round of each and
the ratio of the medians.

  bench/ultima_descarga_vs_ls.py [--archivos 100000] [--rondas 15]
                                 [--medir build/release/bench/medir_descarga]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def cronometrar(argv, env=None):
    inicio = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True, env=env)
    return time.perf_counter() - inicio


def main():
    raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--archivos", type=int, default=100_000)
    p.add_argument("--rondas", type=int, default=15)
    p.add_argument("--medir", default=os.path.join(raiz, "build/release/bench/medir_descarga"))
    a = p.parse_args()
    if not os.access(a.medir, os.X_OK):
        sys.exit(f"no está {a.medir}: compilar con `make build` primero")

    tmp = tempfile.mkdtemp(prefix="tramola-descargas-")
    try:
        carpeta = os.path.join(tmp, "Descargas")
        os.mkdir(carpeta)
        for i in range(a.archivos):
            os.close(os.open(os.path.join(carpeta, f"descarga-{i:06d}.zip"),
                             os.O_CREAT | os.O_WRONLY, 0o644))
        ls = ["ls", "-t", "--time=birth", carpeta]
        ls_env = dict(os.environ, LC_ALL="C")
        medir = [a.medir, carpeta]
        elegido = subprocess.run(medir, capture_output=True, text=True, check=True).stdout.strip()
        cronometrar(ls, ls_env)  # both once, so the folder is in the cache for both
        nuestros, suyos = [], []
        for _ in range(a.rondas):
            nuestros.append(cronometrar(medir))
            suyos.append(cronometrar(ls, ls_env))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    m_nuestro, m_suyo = statistics.median(nuestros), statistics.median(suyos)
    print(f"carpeta de {a.archivos} archivos, {a.rondas} rondas alternadas; elegido: "
          f"{os.path.basename(elegido)}")
    print(f"buscarMasReciente (medir_descarga)  mediana {m_nuestro * 1000:8.1f} ms"
          f"  mínimo {min(nuestros) * 1000:8.1f} ms")
    print(f"ls -t --time=birth                  mediana {m_suyo * 1000:8.1f} ms"
          f"  mínimo {min(suyos) * 1000:8.1f} ms")
    print(f"ls / buscarMasReciente: {m_suyo / m_nuestro:.2f} veces")


if __name__ == "__main__":
    main()
