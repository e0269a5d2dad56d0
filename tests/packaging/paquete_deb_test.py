#!/usr/bin/env python3
"""The Debian package: built from this build with CPack, its contents, lintian, an install into a
scratch root and its removal, and what its maintainer scripts do on a machine with and without
systemd.

    paquete_deb_test.py CPACK CPACK_CONFIG VERSION

Exits 77 (skipped) where a program it needs is missing.
"""

import functools
import gzip
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import unittest

CPACK, CONFIG, VERSION = sys.argv[1:4]
del sys.argv[1:4]
SOCKET = "tramola-zevadizi.socket"
SERVICIO = "tramola-zevadizi.service"
SOCKET_ENTRADA = "tramola-entrada.socket"
SERVICIO_ENTRADA = "tramola-entrada.service"

# Every file the package holds, with its mode. Directories are checked apart (all 0755).
ARCHIVOS = {
    "usr/bin/tramola": 0o755,
    "usr/libexec/tramola-zevadizi": 0o755,
    "usr/libexec/tramola-teclas": 0o755,
    "usr/libexec/tramola-entrada": 0o755,
    "usr/lib/systemd/system/tramola-zevadizi.service": 0o644,
    "usr/lib/systemd/system/tramola-zevadizi.socket": 0o644,
    "usr/lib/systemd/system/tramola-entrada.service": 0o644,
    "usr/lib/systemd/system/tramola-entrada.socket": 0o644,
    "usr/lib/sysusers.d/tramola.conf": 0o644,
    "usr/lib/udev/rules.d/70-tramola-touchpads.rules": 0o644,
    "usr/share/applications/tramola.desktop": 0o644,
    "usr/share/icons/hicolor/scalable/apps/tramola.svg": 0o644,
    "usr/share/icons/hicolor/scalable/status/tramola-hand.draw.svg": 0o644,
    "usr/share/icons/hicolor/scalable/status/tramola-hand.raised.slash.svg": 0o644,
    "usr/share/icons/hicolor/scalable/status/tramola-arrow.down.circle.svg": 0o644,
    "usr/share/man/man1/tramola.1.gz": 0o644,
    "usr/share/man/man8/tramola-zevadizi.8.gz": 0o644,
    "usr/share/man/man8/tramola-entrada.8.gz": 0o644,
    "usr/share/man/man1/tramola-teclas.1.gz": 0o644,
    "usr/share/doc/tramola/copyright": 0o644,
    "usr/share/doc/tramola/changelog.gz": 0o644,
    "usr/share/doc/tramola/README.md.gz": 0o644,
    "usr/share/doc/tramola/linux.md.gz": 0o644,
    "usr/share/doc/tramola/helper-protocol.md.gz": 0o644,
    "usr/share/doc/tramola/settings-file.md.gz": 0o644,
}


def falta_programa():
    """The first program missing, with the package that has it."""
    programas = {"dpkg-deb": "dpkg", "lintian": "lintian", "readelf": "binutils",
                 "systemd-sysusers": "systemd"}
    if os.geteuid() != 0:
        programas["fakeroot"] = "fakeroot"
    return next(((p, d) for p, d in programas.items() if not shutil.which(p)), None)


def correr(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def setUpModule():
    global ARQUITECTURA, carpeta, deb, lintian
    ARQUITECTURA = correr(["dpkg", "--print-architecture"], check=True).stdout.strip()
    carpeta = tempfile.mkdtemp(prefix="paquete_deb-")
    hecho = correr([CPACK, "--config", CONFIG, "-B", os.path.join(carpeta, "cpack")])
    if hecho.returncode != 0:
        raise RuntimeError(f"cpack falló:\n{hecho.stdout}{hecho.stderr}")
    deb = os.path.join(carpeta, "cpack", f"tramola_{VERSION}_{ARQUITECTURA}.deb")
    # lintian is the slowest part: it runs while the other checks do.
    lintian = subprocess.Popen(["lintian", "--fail-on", "error", deb], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)


def tearDownModule():
    lintian.kill()
    lintian.wait()
    shutil.rmtree(carpeta, ignore_errors=True)


def campos_control():
    salida = correr(["dpkg-deb", "--field", deb], check=True).stdout
    campos, clave = {}, None
    for linea in salida.splitlines():
        if linea.startswith(" ") and clave:
            campos[clave] += "\n" + linea
        else:
            clave, _, valor = linea.partition(": ")
            campos[clave] = valor
    return campos


@functools.cache
def miembros():
    datos = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                           check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(datos)) as tar:
        return {m.name.removeprefix("./").rstrip("/"): (m, tar.extractfile(m).read()
                                                        if m.isfile() else None)
                for m in tar.getmembers() if m.name not in ("./", ".")}


class Contenido(unittest.TestCase):
    def test_campos_de_control(self):
        campos = campos_control()
        for clave, esperado in [("Package", "tramola"), ("Version", VERSION),
                                ("Architecture", ARQUITECTURA), ("Section", "utils"),
                                ("Priority", "optional"),
                                ("Maintainer", "Equipo de Tramola <tramola@quorvane.com>")]:
            with self.subTest(clave=clave):
                self.assertEqual(campos.get(clave), esperado)
        # From dpkg-shlibdeps, and what it cannot see: the SVG plugin, the program that makes
        # the group.
        dependencias = [d.strip() for d in campos["Depends"].split(",")]
        for paquete in ("libc6", "libqt6widgets6", "libevdev2", "libsystemd0"):
            self.assertTrue(any(d.startswith(paquete + " ") or d == paquete
                                for d in dependencias), f"{paquete} falta en {dependencias}")
        self.assertIn("libqt6svg6", dependencias)
        self.assertIn("systemd | systemd-standalone-sysusers | systemd-sysusers", dependencias)
        # Loaded at run time, so dpkg-shlibdeps cannot see them: a Wayland session and Qt's own
        # dialogs in Spanish.
        recomendados = [r.strip() for r in campos.get("Recommends", "").split(",")]
        for paquete in ("qt6-wayland", "qt6-translations-l10n"):
            self.assertIn(paquete, recomendados)
        resumen, _, larga = campos["Description"].partition("\n")
        self.assertTrue(resumen and len(larga.splitlines()) >= 3, campos["Description"])
        # Installed-Size is in KiB: at least the files' sizes, at most a block more per entry.
        todos = miembros().values()
        total = sum(m.size for m, _ in todos if m.isfile())
        self.assertGreaterEqual(int(campos["Installed-Size"]) * 1024, total)
        self.assertLessEqual(int(campos["Installed-Size"]) * 1024, total + 4096 * len(todos))

    def test_archivos_permisos_y_duenos(self):
        todos = miembros()
        archivos = {n: m.mode for n, (m, _) in todos.items() if not m.isdir()}
        self.assertEqual(archivos, ARCHIVOS)
        for nombre, (m, _) in todos.items():
            with self.subTest(nombre=nombre):
                self.assertEqual((m.uname, m.gname, m.uid, m.gid), ("root", "root", 0, 0))
                if m.isdir():
                    self.assertEqual(m.mode, 0o755)

    def test_programas_sin_simbolos(self):
        todos = miembros()
        for nombre in ("usr/bin/tramola", "usr/libexec/tramola-zevadizi", "usr/libexec/tramola-teclas",
                       "usr/libexec/tramola-entrada"):
            with self.subTest(nombre=nombre):
                ruta = os.path.join(carpeta, os.path.basename(nombre))
                with open(ruta, "wb") as f:
                    f.write(todos[nombre][1])
                secciones = correr(["readelf", "-S", "-W", ruta], check=True).stdout
                self.assertIn("ELF", correr(["readelf", "-h", ruta], check=True).stdout)
                self.assertNotIn(".symtab", secciones)

    def test_el_servicio_nombra_los_programas_instalados(self):
        servicio = miembros()["usr/lib/systemd/system/" + SERVICIO][1].decode()
        self.assertIn("\nExecStart=/usr/libexec/tramola-zevadizi --permitir-grupo tramola "
                      "--aplicacion /usr/bin/tramola\n", servicio)
        self.assertIsNone(re.search(r"@[A-Z_]+@", servicio), "quedó una variable sin reemplazar")
        entrada = miembros()["usr/lib/systemd/system/" + SERVICIO_ENTRADA][1].decode()
        self.assertIn("\nExecStart=/usr/libexec/tramola-entrada --aplicacion /usr/bin/tramola\n",
                      entrada)
        self.assertIsNone(re.search(r"@[A-Z_]+@", entrada), "quedó una variable sin reemplazar")
        socket_entrada = miembros()["usr/lib/systemd/system/" + SOCKET_ENTRADA][1].decode()
        self.assertIn("\nListenSequentialPacket=/run/tramola/entrada.sock\n", socket_entrada)

    def test_el_servicio_corre_encerrado(self):
        """systemd's own rating of the unit's sandbox, offline, on the unit as installed."""
        if not shutil.which("systemd-analyze"):
            self.skipTest("falta systemd-analyze (sudo apt-get install systemd)")
        unidades = os.path.join(carpeta, "unidades")
        os.makedirs(unidades, exist_ok=True)
        for nombre in (SERVICIO, SOCKET, SERVICIO_ENTRADA, SOCKET_ENTRADA):
            with open(os.path.join(unidades, nombre), "wb") as f:
                f.write(miembros()["usr/lib/systemd/system/" + nombre][1])
        for servicio in (SERVICIO, SERVICIO_ENTRADA):
            with self.subTest(servicio=servicio):
                hecho = correr(["systemd-analyze", "security", "--offline=yes",
                                os.path.join(unidades, servicio)])
                nota = re.search(r"Overall exposure level for \S+: ([0-9.]+) ", hecho.stdout)
                self.assertTrue(nota, hecho.stdout + hecho.stderr)
                self.assertLessEqual(float(nota.group(1)), 4.0, hecho.stdout)

    def test_el_registro_de_cambios_empieza_por_esta_version(self):
        registro = gzip.decompress(miembros()["usr/share/doc/tramola/changelog.gz"][1]).decode()
        self.assertTrue(registro.startswith(f"tramola ({VERSION}) "), registro.splitlines()[0])

    def test_lintian_sin_errores(self):
        salida, _ = lintian.communicate(timeout=600)
        print(salida, end="", file=sys.stderr)
        self.assertEqual(lintian.returncode, 0, salida)
        self.assertFalse([l for l in salida.splitlines() if l.startswith("E:")], salida)


def foto(raiz):
    """Every path under raiz, with its kind."""
    vistos = set()
    for base, dirs, archivos in os.walk(raiz):
        for nombre in dirs + archivos:
            ruta = os.path.join(base, nombre)
            vistos.add((os.path.relpath(ruta, raiz), "d" if os.path.isdir(ruta) else "f"))
    return vistos


def estado_de_la_maquina():
    """What the package would leave on this machine if its scripts acted here."""
    with open("/etc/group") as f:
        grupo = any(l.startswith("tramola:") for l in f)
    return {"grupo": grupo, **{ruta: os.path.lexists(ruta) for ruta in (
        "/run/tramola", "/etc/systemd/system/sockets.target.wants/" + SOCKET,
        "/var/lib/systemd/deb-systemd-helper-enabled/" + SOCKET + ".dsh-also")}}


class RaizDePrueba(unittest.TestCase):
    """Installed into a root of its own, with dpkg's database beside it: the scripts run there
    without chroot (dpkg sets DPKG_ROOT) and must leave the running machine alone."""

    def dpkg(self, *args):
        orden = ["dpkg", f"--instdir={self.raiz}", f"--admindir={self.admin}",
                 f"--log={os.path.join(carpeta, 'dpkg.log')}", "--force-script-chrootless",
                 "--force-depends", *args]
        if os.geteuid() != 0:
            orden = ["fakeroot", orden[0], "--force-not-root", *orden[1:]]
        entorno = dict(os.environ, PATH="/usr/sbin:/usr/bin:/sbin:/bin")
        hecho = correr(orden, env=entorno)
        self.assertEqual(hecho.returncode, 0, f"{orden}\n{hecho.stdout}{hecho.stderr}")
        return hecho.stdout + hecho.stderr

    def estado(self):
        return correr(["dpkg-query", f"--admindir={self.admin}", "-W", "-f=${db:Status-Status}",
                       "tramola"]).stdout

    def test_instala_y_purga_sin_dejar_nada(self):
        self.raiz = os.path.join(carpeta, "raiz")
        self.admin = os.path.join(carpeta, "admin")
        # What every Debian root with systemd has where the package or its scripts write.
        for d in ("etc/systemd/system", "usr/lib", "var/lib/systemd", "var/log", "run"):
            os.makedirs(os.path.join(self.raiz, d))
        for nombre, texto in (("etc/group", "root:x:0:\nusers:x:100:\n"),
                              ("etc/gshadow", "root:*::\nusers:*::\n"),
                              ("etc/.pwd.lock", ""), ("usr/lib/os-release", "ID=debian\n")):
            with open(os.path.join(self.raiz, nombre), "w") as f:
                f.write(texto)
        for nombre in ("group", "gshadow"):
            shutil.copy(os.path.join(self.raiz, "etc", nombre),
                        os.path.join(self.raiz, "etc", nombre + "-"))
        os.makedirs(os.path.join(self.admin, "info"))
        os.makedirs(os.path.join(self.admin, "updates"))
        for nombre in ("status", "available"):
            open(os.path.join(self.admin, nombre), "w").close()
        antes, maquina = foto(self.raiz), estado_de_la_maquina()

        salida = self.dpkg("--install", deb)
        self.assertEqual(self.estado(), "installed")
        for nombre in ARCHIVOS:
            self.assertTrue(os.path.isfile(os.path.join(self.raiz, nombre)), nombre)
        # The image boots with the helper's socket enabled, as systemctl enable leaves it.
        self.assertIn(f"Tramola: systemd no corre en {self.raiz}", salida)
        enlace = os.path.join(self.raiz, "etc/systemd/system/sockets.target.wants", SOCKET)
        self.assertEqual(os.readlink(enlace), "/usr/lib/systemd/system/" + SOCKET)
        enlace_entrada = os.path.join(self.raiz, "etc/systemd/system/sockets.target.wants",
                                      SOCKET_ENTRADA)
        self.assertEqual(os.readlink(enlace_entrada), "/usr/lib/systemd/system/" + SOCKET_ENTRADA)
        with open(os.path.join(self.raiz, "etc/group")) as f:
            grupos = f.read().splitlines()
        tramola = [l for l in grupos if l.startswith("tramola:")]
        self.assertEqual(len(tramola), 1, grupos)
        self.assertLess(int(tramola[0].split(":")[2]), 1000, "no es un grupo del sistema")

        # Removed: the socket masked, its link and the record of it kept for a reinstall, as
        # dpkg keeps the scripts until the purge. Purged: the root as it was but for the group,
        # which stays.
        self.dpkg("--remove", "tramola")
        self.assertEqual(self.estado(), "config-files")
        self.assertEqual(os.readlink(os.path.join(self.raiz, "etc/systemd/system", SOCKET)),
                         "/dev/null")
        self.assertTrue(os.path.islink(enlace))
        self.dpkg("--purge", "tramola")
        self.assertEqual(self.estado(), "")
        self.assertEqual(foto(self.raiz), antes)
        with open(os.path.join(self.raiz, "etc/group")) as f:
            self.assertEqual(f.read().splitlines(), ["root:x:0:", "users:x:100:"] + tramola)
        self.assertFalse([n for n in os.listdir(os.path.join(self.admin, "info"))
                          if n.startswith("tramola.")])
        self.assertEqual(estado_de_la_maquina(), maquina)


# The scripts on a running machine, with systemd and udev running or not. The machine is played in
# a mount namespace of its own (/run and /var/log on empty tmpfs), and the programs the scripts
# call are stand-ins that write down their arguments.
SUPLENTES = ("systemd-sysusers", "systemctl", "deb-systemd-helper", "deb-systemd-invoke",
             "udevadm")
RECARGAR_UDEV = "udevadm control --reload-rules"
DISPARAR_UDEV = ["udevadm trigger --subsystem-match=misc --sysname-match=uinput",
                 "udevadm trigger --subsystem-match=input --action=change"]
CON, SIN, APARTE = "systemd y udev corren", "sin systemd", "en otra raíz, con systemd"
HABILITAR = [f"deb-systemd-helper unmask {SOCKET}", f"deb-systemd-helper --quiet was-enabled {SOCKET}"]
HABILITAR_ENTRADA = [f"deb-systemd-helper unmask {SOCKET_ENTRADA}",
                     f"deb-systemd-helper --quiet was-enabled {SOCKET_ENTRADA}"]
ENABLE = [*HABILITAR, f"deb-systemd-helper enable {SOCKET}",
          *HABILITAR_ENTRADA, f"deb-systemd-helper enable {SOCKET_ENTRADA}"]
UPDATE = [*HABILITAR, f"deb-systemd-helper update-state {SOCKET}",
          *HABILITAR_ENTRADA, f"deb-systemd-helper update-state {SOCKET_ENTRADA}"]
RECARGAR = "systemctl --system daemon-reload"
ARRANCAR = f"deb-systemd-invoke start {SOCKET} {SOCKET_ENTRADA}"
CASOS_GUIONES = [
    # (name, machine, script and arguments, the socket was left enabled, calls)
    ("primera instalación", CON, ["postinst", "configure", ""], True, [
        "systemd-sysusers tramola.conf", *ENABLE,
        RECARGAR,
        ARRANCAR,
        RECARGAR_UDEV, *DISPARAR_UDEV]),
    ("actualización con el socket deshabilitado a mano", CON, ["postinst", "configure", "0.0.9"],
     False, [
        "systemd-sysusers tramola.conf", *UPDATE,
        RECARGAR,
        ARRANCAR,
        f"deb-systemd-invoke restart {SERVICIO} {SERVICIO_ENTRADA}",
        RECARGAR_UDEV, *DISPARAR_UDEV]),
    ("una remoción que falló vuelve atrás", CON, ["postinst", "abort-remove"], True, [
        "systemd-sysusers tramola.conf", *ENABLE,
        RECARGAR,
        ARRANCAR]),
    # A chroot where an image is built: the links are written all the same, so that it boots with
    # the sockets listening.
    ("instalación", SIN, ["postinst", "configure", ""], True,
     ["systemd-sysusers tramola.conf", *ENABLE]),
    ("actualización con el socket deshabilitado a mano", SIN, ["postinst", "configure", "0.0.9"],
     False,
     ["systemd-sysusers tramola.conf", *UPDATE]),
    ("instalación", APARTE, ["postinst", "configure", ""], True,
     ["systemd-sysusers --root={raiz} tramola.conf", *ENABLE]),
    ("una actualización no detiene al ayudante", CON, ["prerm", "upgrade", "0.2.0"], True, []),
    ("quitar", CON, ["prerm", "remove"], True,
     [f"deb-systemd-invoke stop {SOCKET} {SERVICIO} {SOCKET_ENTRADA} {SERVICIO_ENTRADA}"]),
    ("quitar", SIN, ["prerm", "remove"], True, []),
    ("quitar", APARTE, ["prerm", "remove"], True, []),
    ("después de quitar", CON, ["postrm", "remove"], True,
     [f"deb-systemd-helper mask {SOCKET}", f"deb-systemd-helper mask {SOCKET_ENTRADA}", RECARGAR,
      RECARGAR_UDEV]),
    ("después de quitar", SIN, ["postrm", "remove"], True,
     [f"deb-systemd-helper mask {SOCKET}", f"deb-systemd-helper mask {SOCKET_ENTRADA}"]),
    ("purgar", CON, ["postrm", "purge"], True,
     [f"deb-systemd-helper purge {SOCKET}", f"deb-systemd-helper unmask {SOCKET}",
      f"deb-systemd-helper purge {SOCKET_ENTRADA}", f"deb-systemd-helper unmask {SOCKET_ENTRADA}",
      RECARGAR, RECARGAR_UDEV]),
    ("purgar", APARTE, ["postrm", "purge"], True,
     [f"deb-systemd-helper purge {SOCKET}", f"deb-systemd-helper unmask {SOCKET}",
      f"deb-systemd-helper purge {SOCKET_ENTRADA}", f"deb-systemd-helper unmask {SOCKET_ENTRADA}"]),
]
# What the helper leaves at run time: its lock's folder, its log's folder, and the log where earlier
# builds kept it.
RESTOS = ["/run/tramola", "/var/log/tramola", "/var/log/tramola-zevadizi.log"]


def restos_esperados(maquina, guion, args):
    """What the helper left on the machine that the script must leave: everything but on this
    machine's removal (the lock and its folder) and purge (the log too)."""
    if maquina == APARTE or guion != "postrm":
        return RESTOS
    return RESTOS[1:] if args == ["remove"] else []


ESCENARIO = r"""
set -e
mount -t tmpfs tramola /run
mount -t tmpfs tramola /var/log
if [ "$CON_SYSTEMD" = 1 ]; then
    mkdir -p /run/systemd/system /run/udev
    python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("/run/udev/control")'
fi
mkdir /run/tramola /var/log/tramola
touch /run/tramola/zevadizi.sock.lock /var/log/tramola/zevadizi.log /var/log/tramola-zevadizi.log
sh "$GUION" "$@" > "$SALIDA" 2>&1
for resto in /run/tramola /var/log/tramola /var/log/tramola-zevadizi.log; do
    if [ -e "$resto" ]; then echo "$resto" >> "$QUEDA"; fi
done
"""


class GuionesEnUnaMaquina(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prueba = correr(["unshare", "--mount", "--map-root-user", "--propagation", "private",
                         "sh", "-c", "mount -t tmpfs tramola /run"])
        if prueba.returncode != 0:
            raise unittest.SkipTest("sin espacios de nombres de montaje (unshare --mount "
                                    f"--map-root-user): {prueba.stderr.strip()}")
        cls.control = os.path.join(carpeta, "control")
        correr(["dpkg-deb", "--control", deb, cls.control], check=True)
        cls.suplentes = os.path.join(carpeta, "suplentes")
        os.makedirs(cls.suplentes)
        for programa in SUPLENTES:
            ruta = os.path.join(cls.suplentes, programa)
            with open(ruta, "w") as f:
                f.write(f'#!/bin/sh\necho "{programa} $*" >> "$LLAMADAS"\n'
                        f'[ "$1 $2" != "--quiet was-enabled" ] || [ "$HABILITADO" = 1 ]\n')
            os.chmod(ruta, 0o755)

    def test_llamadas_segun_la_maquina(self):
        raiz = os.path.join(carpeta, "otra-raiz")
        os.makedirs(raiz, exist_ok=True)
        for nombre, maquina, (guion, *args), habilitado, esperado in CASOS_GUIONES:
            with self.subTest(caso=f"{nombre} ({maquina})"):
                llamadas = os.path.join(carpeta, "llamadas")
                queda = os.path.join(carpeta, "queda")
                salida = os.path.join(carpeta, "salida")
                for archivo in (llamadas, queda):
                    open(archivo, "w").close()
                entorno = {"PATH": f"{self.suplentes}:/usr/bin:/bin", "LLAMADAS": llamadas,
                           "HABILITADO": "1" if habilitado else "0", "QUEDA": queda,
                           "CON_SYSTEMD": "0" if maquina == SIN else "1", "SALIDA": salida,
                           "GUION": os.path.join(self.control, guion)}
                if maquina == APARTE:
                    entorno["DPKG_ROOT"] = raiz
                hecho = correr(["unshare", "--mount", "--map-root-user", "--propagation",
                                "private", "sh", "-c", ESCENARIO, "escenario", *args],
                               env=entorno)
                with open(salida) as f:
                    texto = f.read()
                self.assertEqual(hecho.returncode, 0, hecho.stderr + texto)
                with open(llamadas) as f:
                    self.assertEqual(f.read().splitlines(),
                                     [l.format(raiz=raiz) for l in esperado], texto)
                with open(queda) as f:
                    self.assertEqual(f.read().split(), restos_esperados(maquina, guion, args))
                # Without systemd, an enabled socket is said to listen from the next boot.
                self.assertEqual("desde el próximo arranque con systemd" in texto,
                                 guion == "postinst" and maquina != CON and habilitado, texto)
                self.assertEqual(os.listdir(raiz), [])


if __name__ == "__main__":
    falta = falta_programa()
    if falta:
        print(f"Tramola: se salta la prueba del paquete: falta {falta[0]} "
              f"(sudo apt-get install {falta[1]})")
        sys.exit(77)
    unittest.main(verbosity=2)
