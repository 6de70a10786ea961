#!/usr/bin/env python3
"""Writes the seed inputs of the NS4 program fuzz target into fuzz/seeds/Ns4/:
a full-size program with some fields and morph amounts set, a bare 48-byte header
of type "ns4l", and a program cut off inside the organ section."""
import os
import random
import struct

here = os.path.dirname(os.path.abspath(__file__))


def set_bits(image, first, last, value):
    for n in range(first, last + 1):
        bit = (value >> (last - n)) & 1
        mask = 0x80 >> (n % 8)
        image[n // 8] = (image[n // 8] | mask) if bit else (image[n // 8] & ~mask)


def header(size, kind=b"ns4p", version=310):
    image = bytearray(size)
    image[0:4] = b"CBIN"
    image[8:12] = kind
    struct.pack_into(">I", image, 44, version)
    return image


def main():
    out = os.path.join(here, "seeds", "Ns4")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(4)
    full = header(880)
    for b in range(48, 880):
        full[b] = rng.randrange(256)
    set_bits(full, 668, 670, 7)         # all three sections on
    set_bits(full, 1834, 1834, 1)       # piano layer A on
    set_bits(full, 1956, 1987, 39747024)  # its piano id
    set_bits(full, 3256, 3256, 0)       # synth layer A plays samples
    with open(os.path.join(out, "program.ns4p"), "wb") as fh:
        fh.write(full)
    with open(os.path.join(out, "header.ns4l"), "wb") as fh:
        fh.write(header(48, b"ns4l", 309))
    with open(os.path.join(out, "cut.ns4p"), "wb") as fh:
        fh.write(full[:113])


if __name__ == "__main__":
    main()
