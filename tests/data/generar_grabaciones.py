#!/usr/bin/env python3
"""Writes the touchpad recordings of this folder: evemu-record text and libinput record YAML of
scripted touches, so that every decision they lead to is known in advance.

    python3 tests/data/generar_grabaciones.py tests/data
"""
import sys

EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
SYN_REPORT, SYN_MT_REPORT = 0, 2
BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP = 0x14A, 0x145, 0x148
BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP = 0x14D, 0x14E, 0x14F
ABS_X, ABS_Y = 0x00, 0x01
ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID = 0x2F, 0x35, 0x36, 0x39
HERRAMIENTA = {1: BTN_TOOL_FINGER, 2: BTN_TOOL_DOUBLETAP, 3: BTN_TOOL_TRIPLETAP,
               4: BTN_TOOL_QUADTAP, 5: BTN_TOOL_QUINTTAP}

# A touchpad whose axes do not start at 0.
X_MIN, X_MAX, Y_MIN, Y_MAX = 1200, 5200, 1000, 4000
HZ = 100


class Touchpad:
    """ranuras = 0: a multi-touch protocol A pad, which has no slots and reports every finger
    anew in each frame, each closed by SYN_MT_REPORT."""

    def __init__(self, ranuras):
        self.ranuras = ranuras
        self.eventos = []  # (t, type, code, value)
        self.slots = [None] * ranuras  # (id, x, y) per slot
        self.actual = 0
        self.herramienta = 0
        self.siguiente_id = 100

    def _ev(self, t, tipo, codigo, valor):
        self.eventos.append((t, tipo, codigo, valor))

    def _a_crudo(self, x, y):
        # y = 0 is the edge nearest the user: the axis' maximum.
        return (round(X_MIN + x * (X_MAX - X_MIN)), round(Y_MAX - y * (Y_MAX - Y_MIN)))

    def cuadro(self, t, dedos):
        """One frame with `dedos` (normalised positions) down; the first slots track them."""
        n = len(dedos)
        rastreados = dedos[: self.ranuras]
        for s in range(self.ranuras):
            quiere = rastreados[s] if s < len(rastreados) else None
            tiene = self.slots[s]
            if quiere is None and tiene is None:
                continue
            if s != self.actual:
                self._ev(t, EV_ABS, ABS_MT_SLOT, s)
                self.actual = s
            if quiere is None:
                self._ev(t, EV_ABS, ABS_MT_TRACKING_ID, -1)
                self.slots[s] = None
                continue
            x, y = self._a_crudo(*quiere)
            if tiene is None:
                ident = self.siguiente_id
                self.siguiente_id += 1
                self._ev(t, EV_ABS, ABS_MT_TRACKING_ID, ident)
                self._ev(t, EV_ABS, ABS_MT_POSITION_X, x)
                self._ev(t, EV_ABS, ABS_MT_POSITION_Y, y)
                self.slots[s] = (ident, x, y)
                continue
            ident, vx, vy = tiene
            if x != vx:
                self._ev(t, EV_ABS, ABS_MT_POSITION_X, x)
            if y != vy:
                self._ev(t, EV_ABS, ABS_MT_POSITION_Y, y)
            self.slots[s] = (ident, x, y)
        if n != self.herramienta:
            if self.herramienta:
                self._ev(t, EV_KEY, HERRAMIENTA[min(self.herramienta, 5)], 0)
            if n:
                self._ev(t, EV_KEY, HERRAMIENTA[min(n, 5)], 1)
            if (n == 0) != (self.herramienta == 0):
                self._ev(t, EV_KEY, BTN_TOUCH, 1 if n else 0)
            self.herramienta = n
        if not self.ranuras:
            for d in dedos:
                x, y = self._a_crudo(*d)
                self._ev(t, EV_ABS, ABS_MT_POSITION_X, x)
                self._ev(t, EV_ABS, ABS_MT_POSITION_Y, y)
                self._ev(t, EV_SYN, SYN_MT_REPORT, 0)
            rastreados = dedos
        if rastreados:
            x, y = self._a_crudo(*rastreados[0])
            self._ev(t, EV_ABS, ABS_X, x)
            self._ev(t, EV_ABS, ABS_Y, y)
        self._ev(t, EV_SYN, SYN_REPORT, 0)

    def toque(self, t0, n, cx, cy, duracion, hasta=None):
        """n fingers side by side land at (cx, cy), slide to `hasta` over `duracion`, then lift
        one frame later. Returns the time of the lift."""
        hx, hy = hasta if hasta else (cx, cy)
        pasos = max(1, round(duracion * HZ))
        for k in range(pasos + 1):
            f = k / pasos
            x, y = cx + (hx - cx) * f, cy + (hy - cy) * f
            self.cuadro(t0 + k / HZ, [(x + 0.03 * (i - (n - 1) / 2), y) for i in range(n)])
        fin = t0 + (pasos + 1) / HZ
        self.cuadro(fin, [])
        return fin


def evemu(tp, nombre, ruta):
    with open(ruta, "w") as f:
        f.write("# EVEMU 1.3\n# Grabación sintética para las pruebas de Tramola\n")
        f.write(f"N: {nombre}\nI: 0018 06cb 7e7e 0100\n")
        f.write("P: 09 00 00 00 00 00 00 00\n" if 0 < tp.ranuras <= 2 else
                "P: 01 00 00 00 00 00 00 00\n")
        f.write("B: 00 0b 00 00 00 00 00 00 00\n")
        teclas = bytearray(96)
        for c in [0x110, BTN_TOUCH] + list(HERRAMIENTA.values()):
            teclas[c // 8] |= 1 << (c % 8)
        for i in range(0, 96, 8):
            f.write("B: 01 " + " ".join(f"{b:02x}" for b in teclas[i:i + 8]) + "\n")
        # The axes' bits, without which evemu-device makes a device with no axes at all.
        ejes = bytearray(8)
        for c in (ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y) + (
                (ABS_MT_SLOT, ABS_MT_TRACKING_ID) if tp.ranuras else ()):
            ejes[c // 8] |= 1 << (c % 8)
        f.write("B: 03 " + " ".join(f"{b:02x}" for b in ejes) + "\n")
        f.write(f"A: 00 {X_MIN} {X_MAX} 0 0 40\nA: 01 {Y_MIN} {Y_MAX} 0 0 40\n")
        if tp.ranuras:
            f.write(f"A: 2f 0 {tp.ranuras - 1} 0 0 0\n")
        f.write(f"A: 35 {X_MIN} {X_MAX} 0 0 40\nA: 36 {Y_MIN} {Y_MAX} 0 0 40\n")
        if tp.ranuras:
            f.write("A: 39 0 65535 0 0 0\n")
        f.write("################################\n#      Waiting for events      #\n"
                "################################\n")
        for t, tipo, codigo, valor in tp.eventos:
            us = round(t * 1e6)
            f.write(f"E: {us // 1000000}.{us % 1000000:06d} {tipo:04x} {codigo:04x} {valor:04d}\n")


def libinput(tp, nombre, ruta):
    with open(ruta, "w") as f:
        f.write("version: 1\nndevices: 1\nlibinput:\n  version: \"1.22.1\"\n  git: \"unknown\"\n")
        f.write("system:\n  os: \"debian:12\"\n  kernel: \"6.1.0\"\n  dmi: \"dmi:prueba\"\n")
        f.write("devices:\n- node: /dev/input/event7\n  evdev:\n")
        f.write(f"    # Name: {nombre}\n    name: \"{nombre}\"\n    id: [24, 1739, 32382, 256]\n")
        teclas = ", ".join(str(c) for c in [0x110, BTN_TOUCH] + list(HERRAMIENTA.values()))
        f.write(f"    codes:\n      0: [0, 1, 3] # EV_SYN\n      1: [{teclas}] # EV_KEY\n")
        f.write("      3: [0, 1, 47, 53, 54, 57] # EV_ABS\n    absinfo:\n")
        f.write(f"      0: [{X_MIN}, {X_MAX}, 0, 0, 40]\n      1: [{Y_MIN}, {Y_MAX}, 0, 0, 40]\n")
        f.write(f"      47: [0, {tp.ranuras - 1}, 0, 0, 0]\n")
        f.write(f"      53: [{X_MIN}, {X_MAX}, 0, 0, 40]\n      54: [{Y_MIN}, {Y_MAX}, 0, 0, 40]\n")
        f.write("      57: [0, 65535, 0, 0, 0]\n    properties: [0]\n")
        f.write("  udev:\n    properties:\n    - ID_INPUT=1\n    - ID_INPUT_TOUCHPAD=1\n")
        f.write("  events:\n")
        marco = []
        for t, tipo, codigo, valor in tp.eventos:
            us = round(t * 1e6)
            marco.append(f"    - [{us // 1000000:3d}, {us % 1000000:6d}, {tipo:3d}, {codigo:3d}, "
                         f"{valor:6d}]")
            if tipo == EV_SYN:
                f.write("  - evdev:\n" + "\n".join(marco) + "\n")
                marco = []
        f.write("  - libinput:\n    - {time: 0.5, type: POINTER_MOTION, delta: [0.0, 0.0]}\n")


def main(carpeta):
    # Taps: three and four fingers, too slow, drifting; a two-finger scroll in between.
    tp = Touchpad(5)
    t = tp.toque(1.0, 3, 0.5, 0.5, 0.15)                # middle click
    t = tp.toque(2.0, 4, 0.5, 0.5, 0.15)                # play / pause
    t = tp.toque(3.0, 3, 0.4, 0.5, 0.45)                # too slow for a tap
    t = tp.toque(4.0, 3, 0.4, 0.5, 0.1, (0.47, 0.5))    # drifts 0.07
    t = tp.toque(5.0, 2, 0.5, 0.5, 0.3, (0.5, 0.3))     # two fingers scroll
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/toques.evemu")

    # Swipes, with the brightness zone from x 0.8.
    tp = Touchpad(5)
    tp.toque(1.0, 3, 0.9, 0.3, 0.3, (0.9, 0.5))     # up 0.2 at the edge: two brightness steps
    tp.toque(2.0, 3, 0.9, 0.6, 0.2, (0.9, 0.5))     # down 0.1 at the edge: one step down
    tp.toque(3.0, 3, 0.5, 0.3, 0.3, (0.5, 0.45))    # up 0.15 elsewhere: Mission Control
    tp.toque(4.0, 3, 0.5, 0.6, 0.3, (0.5, 0.45))    # down 0.15 elsewhere: App Exposé
    tp.toque(5.0, 4, 0.4, 0.5, 0.3, (0.6, 0.5))     # four to the right: a song change
    tp.toque(6.0, 4, 0.5, 0.3, 0.3, (0.5, 0.4))     # four up 0.1: one volume step
    tp.toque(7.0, 3, 0.85, 0.5, 0.3, (0.65, 0.5))   # three sideways: no gesture
    tp.toque(8.0, 3, 0.9, 0.5, 0.6, (0.9, 0.56))    # slowly up 0.06 at the edge: short of a step
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/deslizamientos.evemu")
    libinput(tp, "Touchpad de prueba Tramola", f"{carpeta}/deslizamientos.yml")

    # Two slots that sense up to five fingers: three- and four-finger taps.
    tp = Touchpad(2)
    tp.toque(1.0, 3, 0.5, 0.5, 0.12)
    tp.toque(2.0, 4, 0.5, 0.5, 0.12)
    evemu(tp, "Touchpad semi multitouch de prueba", f"{carpeta}/dos_ranuras.evemu")

    # A protocol A pad, without slots: the same taps, counted by the tool key.
    tp = Touchpad(0)
    tp.toque(1.0, 3, 0.5, 0.5, 0.1)
    tp.toque(2.0, 4, 0.5, 0.5, 0.1)
    tp.toque(3.0, 2, 0.5, 0.5, 0.1)
    evemu(tp, "Touchpad sin ranuras de prueba", f"{carpeta}/sin_ranuras.evemu")

    # For the tests on a real kernel (tests/vm): one of each gesture, a second apart, and twenty
    # three-finger taps to time.
    tp = Touchpad(5)
    tp.toque(1.0, 3, 0.5, 0.5, 0.1)                  # middle click
    tp.toque(2.0, 4, 0.5, 0.5, 0.1)                  # play / pause
    tp.toque(3.0, 4, 0.5, 0.3, 0.3, (0.5, 0.4))      # four up 0.1: volume up
    tp.toque(4.0, 2, 0.5, 0.5, 0.1)                  # two fingers: no gesture
    tp.toque(5.0, 3, 0.5, 0.5, 0.45)                 # too slow for a tap
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/gestos.evemu")
    tp = Touchpad(5)
    tp.toque(1.0, 1, 0.5, 0.5, 0.2, (0.55, 0.5))     # one finger moves the pointer a little
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/un_dedo.evemu")
    tp = Touchpad(5)
    for k in range(HZ + 1):                          # three fingers held a second, not lifted
        tp.cuadro(1.0 + k / HZ, [(0.47, 0.5), (0.5, 0.5), (0.53, 0.5)])
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/sin_soltar.evemu")
    tp = Touchpad(5)
    for i in range(20):
        tp.toque(1.0 + 0.5 * i, 3, 0.5, 0.5, 0.1)
    evemu(tp, "Touchpad de prueba Tramola", f"{carpeta}/veinte_toques.evemu")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
