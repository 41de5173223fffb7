#!/usr/bin/env python3
"""Writes the fuzz targets' seed files into tests/fuzz/corpus/<target>/."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    os.makedirs(os.path.join(ROOT, target), exist_ok=True)
    with open(os.path.join(ROOT, target, name), "wb") as f:
        f.write(data)


def bsv(w, h, colour, length=None):
    block = struct.pack("<HH", 8 * w, h) + bytes(colour(x, y) & 0xFF for y in range(h) for x in range(w))
    if length is not None:
        block = block.ljust(length, b"\0")
    return b"\xfd" + struct.pack("<HHH", 0x9000, 0, len(block)) + block


def palette(levels, length):
    data = bytearray(length)
    for i, (r, g, b) in enumerate(levels):
        at = 128 * i
        entry = struct.pack("<i", r + 256 * g + 65536 * b)
        for k in range(4):
            if at + k < length:
                data[at + k] = entry[k]
    return bytes(data)


def lzw(pixels, min_size):
    """GIF LZW codes packed lowest bit first, in data sub-blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, free = min_size + 1, end + 1
    codes = [(clear, size)]
    run = b""
    for p in pixels:
        grown = run + bytes([p])
        if grown in table:
            run = grown
            continue
        codes.append((table[run], size))
        if free < 4096:
            table[grown] = free
            free += 1
            if free > (1 << size) and size < 12:
                size += 1
        else:
            codes.append((clear, size))
            table = {bytes([i]): i for i in range(clear)}
            size, free = min_size + 1, end + 1
        run = bytes([p])
    if run:
        codes.append((table[run], size))
    codes.append((end, size))
    bits, count, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([min_size]) + bytes(blocks) + b"\0"


def colour_table(bits):
    n = 2 << (bits - 1)
    return bytes((i * 37 & 0xFF, i * 91 & 0xFF, 255 - i & 0xFF)[k] for i in range(n) for k in range(3))


def interlace_order(h):
    rows = []
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += list(range(start, h, step))
    return rows


def gif(w, h, bits, colour, local=False, interlaced=False, extension=b""):
    flags = 0 if local else 0x80 | (bits - 1)
    out = b"GIF87a" + struct.pack("<HHBBB", w, h, flags, 0, 0)
    if not local:
        out += colour_table(bits)
    out += extension
    iflags = (0x80 | (bits - 1) if local else 0) | (0x40 if interlaced else 0)
    out += b"," + struct.pack("<HHHHB", 0, 0, w, h, iflags)
    if local:
        out += colour_table(bits)
    rows = interlace_order(h) if interlaced else range(h)
    pixels = [colour(x, y) % (1 << bits) for y in rows for x in range(w)]
    return out + lzw(pixels, max(bits, 2)) + b";"


def riff_palette(levels):
    """Microsoft's RIFF palette: a data chunk holding a LOGPALETTE of 8-bit levels."""
    entries = b"".join(bytes([r, g, b, 0]) for r, g, b in levels)
    data = struct.pack("<HH", 0x300, len(levels)) + entries
    body = b"PAL " + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fit_case(width, height, into_width, into_height, levels):
    """The fit target's input: the picture's size, the box it is fitted into, then RGBA levels."""
    return struct.pack("<HHHB", width - 1, height - 1, into_width - 1, into_height - 1) + bytes(levels)


def main():
    put("bsv", "one_pixel.bsv", bsv(1, 1, lambda x, y: 4))
    put("bsv", "stripes_8x6.bsv", bsv(8, 6, lambda x, y: x + 16 * y))
    put("bsv", "full_row.bsv", bsv(320, 1, lambda x, y: x))
    put("bsv", "padded_4x4.bsv", bsv(4, 4, lambda x, y: 15, 64))
    put("bsv", "canvas_column.bsv", bsv(2, 134, lambda x, y: y))
    put("bsv", "cut_short.bsv", bsv(10, 10, lambda x, y: 9)[:60])
    put("bsv", "whole_screen.bsv", bsv(320, 200, lambda x, y: (x ^ y) & 0xFF))

    levels = [((i * 5) & 63, (i * 3) & 63, (63 - i) & 63) for i in range(256)]
    put("palette", "full.pal", palette(levels, 255 * 128 + 4))
    put("palette", "slot_padded.pal", palette(levels, 256 * 128))
    put("palette", "two_entries.pal", palette(levels[:2], 132))
    put("palette", "cut_entry.pal", palette(levels[:1], 3))
    put("palette", "bad_levels.pal", palette([(64, 0, 0), (0, 200, 0), (255, 255, 255)], 260))
    put("palette", "empty.pal", b"")

    put("gif", "two_colour_4x4.gif", gif(4, 4, 1, lambda x, y: (x + y) & 1))
    put("gif", "sixteen_8x6_local_interlaced.gif",
        gif(8, 6, 4, lambda x, y: x + 2 * y, local=True, interlaced=True))
    put("gif", "four_10x10_extension.gif",
        gif(10, 10, 2, lambda x, y: x // 3 + y // 5,
            extension=b"!\xfe\x05hello\x00"))
    put("gif", "full_table_3x2.gif", gif(3, 2, 8, lambda x, y: 100 + 3 * x + y))
    put("gif", "one_pixel.gif", gif(1, 1, 1, lambda x, y: 1))
    put("gif", "wide_330x2.gif", gif(330, 2, 3, lambda x, y: x // 40))
    # Noise packs badly: its data runs past the 32000 bytes the import takes.
    noise = lambda x, y: (x * 7919 + y * 104729 + (x * y) % 251) * 2654435761 >> 13
    put("gif", "noise_160x200.gif", gif(160, 200, 8, noise))

    # 8-bit levels: a raw 768-byte palette with levels above 63, and RIFF palettes.
    levels8 = [((i * 7) & 0xFF, (255 - i) & 0xFF, (i * i) & 0xFF) for i in range(256)]
    put("picture", "raw8.pal", bytes(v for c in levels8 for v in c))
    put("picture", "riff256.pal", riff_palette(levels8))
    put("picture", "riff3.pal", riff_palette(levels8[:3]))

    put("fit", "odd_641x401.bin", fit_case(641, 401, 320, 200, [200, 10, 90, 255, 3, 250, 128, 255]))
    put("fit", "three_into_two.bin", fit_case(3, 3, 2, 2, range(0, 256, 7)))
    put("fit", "row_700x1.bin", fit_case(700, 1, 320, 200, [255, 255, 255, 255, 0, 0, 0, 255]))
    put("fit", "holes_333x211.bin",
        fit_case(333, 211, 320, 200, [255, 0, 0, 0, 0, 255, 0, 255, 9, 9, 9, 128]))
    put("fit", "column_1x499.bin", fit_case(1, 499, 7, 3, [1, 2, 3, 4, 250, 251, 252, 253, 7]))

    answers = ["PIC", "pic.", "A.B", "DEFAULT", "y", "N", '"quoted, name"', "a, b", "   lead",
               "x   ", "../up", "a/b", "c:\\x", "\x01\x02", "ab\b\bcd", "\0\x48name", "",
               '"open', "   "]
    for i, a in enumerate(answers):
        put("answer", "answer_%02d" % i, (a + "\r").encode("latin-1"))


if __name__ == "__main__":
    sys.exit(main())
