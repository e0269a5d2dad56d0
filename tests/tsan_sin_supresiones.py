#!/usr/bin/env python3
"""Runs the ThreadSanitizer build's suite without tests/tsan.supp and sorts every report.

tests/tsan.supp hides the reports that have a frame in one of the desktop libraries. That is only
sound while no report involves Tramola's own accesses: this script checks it. Each access of a
report (a race's two accesses, a use after free's two) is judged by its first frame outside the
checker's own interceptors (malloc, free, memcpy, pthread_…): Tramola's when that frame is in this
tree's code, the library's otherwise. Lock-order and mutex reports are listed with the libraries
that hold the locks.

    make tsan                      # builds build/tsan
    tests/tsan_sin_supresiones.py  # exit 1 when an access of Tramola's own shows up

A test may fail here only because the reports slow it down; the verdict is the reports'.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROPIOS = tuple(os.path.join(RAIZ, d) + os.sep for d in ("src", "tests", "bench"))
INTERCEPTOR = re.compile(
    r"#\d+ (free|malloc|calloc|realloc|memcpy|memmove|memset|memcmp|strlen|strcmp|"
    r"pthread_\w+|operator delete|operator new)\b")
ACCESO = re.compile(r"\s*(Write|Read|Previous write|Previous read|Atomic|Previous atomic)\b")
MARCO = re.compile(r"\s*#\d+ ")


def accesos(bloque):
    """The stacks of a report's accesses, each a list of frame lines."""
    pilas, actual = [], None
    for linea in bloque.splitlines():
        if ACCESO.match(linea):
            actual = []
            pilas.append(actual)
        elif MARCO.match(linea) and actual is not None:
            actual.append(linea.strip())
        elif not linea.strip():
            actual = None
    return pilas


def primer_marco(pila):
    for marco in pila:
        if "libtsan" not in marco and not INTERCEPTOR.search(marco):
            return marco
    return pila[0] if pila else ""


def main():
    build = os.path.join(RAIZ, "build", "tsan")
    if not os.path.isfile(os.path.join(build, "CTestTestfile.cmake")):
        sys.exit("tsan_sin_supresiones: falta build/tsan: corré make tsan primero")
    with tempfile.TemporaryDirectory() as registros:
        entorno = dict(os.environ)
        entorno["TSAN_OPTIONS"] = (
            "halt_on_error=0 exitcode=0 second_deadlock_stack=1 die_after_fork=0 "
            f"log_path={registros}/informe")
        subprocess.run(["ctest", "-j2", "--timeout", "300"], cwd=build, env=entorno,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        clases = collections.Counter()
        propios = []
        for nombre in sorted(os.listdir(registros)):
            with open(os.path.join(registros, nombre), errors="replace") as f:
                texto = f.read()
            for bloque in texto.split("==================")[1:]:
                m = re.search(r"WARNING: ThreadSanitizer: ([^(\n]*)", bloque)
                if not m:
                    continue
                tipo = m.group(1).strip()
                marcos = [primer_marco(p) for p in accesos(bloque)[:2]]
                de_quien = tuple("Tramola" if any(d in x for d in PROPIOS) else "biblioteca"
                                 for x in marcos)
                if not marcos:
                    libs = sorted(set(re.findall(r"\(([^()/+ ]+\.so[.\d]*)\+0x", bloque)) -
                                  {"libtsan.so.2"})
                    de_quien = tuple(libs)
                clases[(tipo, de_quien)] += 1
                if "Tramola" in de_quien:
                    propios.append((nombre, tipo, marcos))
    for (tipo, de_quien), n in clases.most_common():
        print(f"{n:5d}  {tipo}: {', '.join(de_quien) or '-'}")
    for nombre, tipo, marcos in propios:
        print(f"\n{nombre}: {tipo}")
        for x in marcos:
            print("    " + x)
    if propios:
        print(f"\n{len(propios)} informes con un acceso de Tramola: tests/tsan.supp los taparía")
        return 1
    print("\nningún informe con un acceso de Tramola: lo que tests/tsan.supp tapa es de las bibliotecas")
    return 0


if __name__ == "__main__":
    sys.exit(main())
