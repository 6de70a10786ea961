#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets into fuzz/seeds/.

A mono piano of two one-block strokes in 40-word blocks (width 8, orders 0 and 2),
and a bundle holding it twice, once with zip64 fields."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def piano():
    d, words, strokes = 16, 40, 2
    head = bytearray(d + 1842 + 118 * strokes)
    head[0:4] = b"CBIN"
    head[8:12] = b"npno"
    head[20:22] = struct.pack("<H", 105)
    head[d:d + 4] = b"CNSP"
    head[d + 22:d + 32] = b"Seed#Grand"
    for k in range(128):
        head[d + 140 + k] = 1 if k < 64 else 2
    struct.pack_into(">HHH", head, d + 1564, 1124, 1, strokes)
    struct.pack_into(">H", head, d + 1570 + 2 * 10, 1)
    struct.pack_into(">H", head, d + 1570 + 2 * 80, 1)
    frames = (16 * words - 16) // 8 - 64
    data = bytearray()
    for i in range(strokes):
        entry = d + 1842 + 118 * i
        struct.pack_into(">IBBIH", head, entry, len(head) - d + len(data), i * 2, 0, frames, 1)
        struct.pack_into(">4h", head, entry + 12, 1, 2, 3, 4)
        block = bytearray(2 * words)
        block[1] = (i * 2 << 5) | 8
        for w in range(1, words):
            block[2 * w:2 * w + 2] = struct.pack(">H", (w * 0x1357) & 0xffff)
        data += block
    return bytes(head + data)


def zip_archive(entries):
    out, central = bytearray(), bytearray()
    for name, body, zip64 in entries:
        offset = len(out)
        n = name.encode()
        size = 0xFFFFFFFF if zip64 else len(body)
        out += struct.pack("<4sHHHIIIIHH", b"PK\3\4", 20, 0, 0, 0, 0, size, size, len(n), 0) + n + body
        extra = struct.pack("<HHQQQ", 1, 24, len(body), len(body), offset) if zip64 else b""
        central += struct.pack("<4sHHHHIIIIHHHHHII", b"PK\1\2", 45, 20, 0, 0, 0, 0, size, size,
                               len(n), len(extra), 0, 0, 0, 0, 0xFFFFFFFF if zip64 else offset) + n + extra
    start = len(out)
    out += central
    out += struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, len(entries), len(entries), len(central), start, 0)
    return bytes(out)


def write(target, name, data):
    folder = os.path.join(here, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


p = piano()
write("Npno", "two-strokes.npno", p)
write("Bundles", "two-entries.nbundle", zip_archive([("Grand/Seed.npno", p, False), ("Seed64.npno", p, True)]))
