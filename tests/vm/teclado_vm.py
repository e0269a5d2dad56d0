#!/usr/bin/python3
"""A keyboard that plays the user in a guest: a uinput device made with the kernel's own ioctls,
driven by the lines read on stdin (a FIFO the test writes to):

  abajo CODIGO | arriba CODIGO | pulsar CODIGO   a key down, up, or both (kernel key codes)
  espera SEGUNDOS                                 a pause
  led CODIGO VALOR SEGUNDOS                       waits that long at most for the LED (0 Num
                                                  Lock, 1 Caps Lock) the desktop set to be VALOR:
                                                  prints "led CODIGO VALOR si" or "... no"
  inundar N ARCHIVO [PAUSA] [CADA]                N letters with Super+2 every CADA-th (50 by
                                                  default; 0: none), PAUSA seconds apart (0.002
                                                  by default: faster than any typist); the text
                                                  they type in ARCHIVO
  fin                                             the device goes

It prints "listo" once udev has the device."""
import fcntl
import os
import struct
import sys
import time

EV_SYN, EV_KEY, EV_LED = 0, 1, 0x11
UI_SET_EVBIT, UI_SET_KEYBIT, UI_SET_LEDBIT = 0x40045564, 0x40045565, 0x40045569
UI_DEV_CREATE, UI_DEV_DESTROY = 0x5501, 0x5502
KEY_LEFTMETA, KEY_2 = 125, 3
# The letter keys a..z of a QWERTY keyboard, by their kernel codes.
LETRAS = {"q": 16, "w": 17, "e": 18, "r": 19, "t": 20, "y": 21, "u": 22, "i": 23, "o": 24,
          "p": 25, "a": 30, "s": 31, "d": 32, "f": 33, "g": 34, "h": 35, "j": 36, "k": 37,
          "l": 38, "z": 44, "x": 45, "c": 46, "v": 47, "b": 48, "n": 49, "m": 50}


def main():
    fd = os.open("/dev/uinput", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, UI_SET_EVBIT, EV_KEY)
    for codigo in range(1, 249):
        fcntl.ioctl(fd, UI_SET_KEYBIT, codigo)
    fcntl.ioctl(fd, UI_SET_EVBIT, EV_LED)
    for led in range(3):  # Num Lock, Caps Lock, Scroll Lock
        fcntl.ioctl(fd, UI_SET_LEDBIT, led)
    # struct uinput_user_dev: name[80], input_id (4 x u16), ff_effects_max, abs arrays.
    nombre = b"Teclado de prueba".ljust(80, b"\0")
    os.write(fd, nombre + struct.pack("HHHHi", 0x03, 0x1234, 0x5678, 1, 0) + b"\0" * (4 * 64 * 4))
    fcntl.ioctl(fd, UI_DEV_CREATE)
    time.sleep(1.0)
    print("listo", flush=True)

    def evento(tipo, codigo, valor):
        t = time.time()
        os.write(fd, struct.pack("llHHi", int(t), int((t % 1) * 1e6), tipo, codigo, valor))

    def tecla(codigo, valor):
        evento(EV_KEY, codigo, valor)
        evento(EV_SYN, 0, 0)

    leds = {}

    def leer_leds():
        # The LEDs the desktop sets come back on the device's descriptor as EV_LED events.
        while True:
            try:
                datos = os.read(fd, 24 * 64)
            except BlockingIOError:
                return
            for i in range(0, len(datos) - 23, 24):
                _, _, tipo, codigo, valor = struct.unpack("llHHi", datos[i:i + 24])
                if tipo == EV_LED:
                    leds[codigo] = valor

    def pulsar(codigo):
        tecla(codigo, 1)
        time.sleep(0.01)
        tecla(codigo, 0)

    for linea in sys.stdin:
        partes = linea.split()
        if not partes:
            continue
        orden = partes[0]
        if orden == "abajo":
            tecla(int(partes[1]), 1)
        elif orden == "arriba":
            tecla(int(partes[1]), 0)
        elif orden == "pulsar":
            pulsar(int(partes[1]))
        elif orden == "espera":
            time.sleep(float(partes[1]))
        elif orden == "led":
            codigo, valor = int(partes[1]), int(partes[2])
            hasta = time.monotonic() + float(partes[3])
            leer_leds()
            while leds.get(codigo) != valor and time.monotonic() < hasta:
                time.sleep(0.02)
                leer_leds()
            print("led", codigo, valor, "si" if leds.get(codigo) == valor else "no", flush=True)
        elif orden == "inundar":
            letras = sorted(LETRAS)
            pausa = float(partes[3]) if len(partes) > 3 else 0.002
            cada = int(partes[4]) if len(partes) > 4 else 50
            texto = []
            for i in range(int(partes[1])):
                if cada and i % cada == cada - 1:
                    tecla(KEY_LEFTMETA, 1)
                    pulsar(KEY_2)
                    tecla(KEY_LEFTMETA, 0)
                    texto.append("@")
                else:
                    letra = letras[i % len(letras)]
                    tecla(LETRAS[letra], 1)
                    tecla(LETRAS[letra], 0)
                    texto.append(letra)
                time.sleep(pausa)
            with open(partes[2], "w") as f:
                f.write("".join(texto))
        elif orden == "fin":
            break
        print("hecho", orden, flush=True)
    fcntl.ioctl(fd, UI_DEV_DESTROY)


if __name__ == "__main__":
    main()
