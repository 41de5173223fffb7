#!/bin/sh
# Makes the BMP fixtures of the converter's reader tests: files of every depth written by
# ImageMagick (im_*) and Pillow (pil_*), and the kinds neither writes made here from theirs
# (made_*: RLE4, 16-bit 5-5-5 without masks, top-down rows, OS/2's version 2 header), and OS/2's
# version 1 bitmaps by ImageMagick (os2_*). Each NAME.bmp has NAME.png beside
# it, the colours Pillow reads from it, where ImageMagick must agree (to one level for 16 bits,
# which the two widen differently). The files are committed; this script only records how they
# were made.
# Needs: imagemagick, python3-pil.
set -eu
cd "$(dirname "$0")"
C=/usr/bin/convert
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# A 13x7 picture (odd rows, so every depth pads its rows) of smooth colours.
$C -seed 5 -size 13x7 plasma:fractal "$T/src.png"

$C "$T/src.png" -monochrome BMP3:im_1.bmp
$C "$T/src.png" -colors 16 BMP3:im_4.bmp
$C "$T/src.png" -colors 200 BMP3:im_rle8.bmp
$C "$T/src.png" -type truecolor BMP3:im_24.bmp
$C "$T/src.png" -define bmp:subtype=RGB565 BMP:im_565.bmp
$C "$T/src.png" -define bmp:subtype=RGB555 BMP:im_555_bitfields.bmp
$C "$T/src.png" -alpha set -channel A -fx 'i/w' +channel BMP:im_32_alpha.bmp
$C "$T/src.png" -monochrome BMP2:os2_1.bmp
$C "$T/src.png" -colors 16 BMP2:os2_4.bmp
$C "$T/src.png" -colors 200 BMP2:os2_8.bmp
$C "$T/src.png" -type truecolor BMP2:os2_24.bmp

/usr/bin/python3 - "$T/src.png" <<'PY'
import struct, sys
from PIL import Image

src = Image.open(sys.argv[1]).convert("RGB")
src.convert("1").save("pil_1.bmp")
src.quantize(200).save("pil_8.bmp")
src.convert("L").save("pil_grey.bmp")
src.save("pil_24.bmp")
rgba = src.convert("RGBA")
rgba.putalpha(128)
rgba.save("pil_32.bmp")  # 32 bits without masks: the fourth byte is no alpha

def bmp(width, height, bits, compression, table, data, header=40):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data),
                       2835, 2835, len(table) // 4, 0)
    at = 14 + header + len(table)
    return b"BM" + struct.pack("<IHHI", at + len(data), 0, 0, at) + info + table + data

def table(palette, n):
    return b"".join(bytes([palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0])
                    for i in range(n))

# RLE4: runs of one colour as encoded runs, the rest as absolute runs, rows ended.
four = src.quantize(16)
w, h = four.size
px = list(four.getdata())
rle = bytearray()
for y in range(h - 1, -1, -1):
    row = px[y * w:(y + 1) * w]
    x = 0
    while x < w:
        n = 1
        while x + n < w and row[x + n] == row[x] and n < 255:
            n += 1
        if n >= 3 or w - x < 3:
            rle += bytes([n, row[x] << 4 | row[x]])
            x += n
            continue
        n = min(w - x, 6)
        packed = bytearray()
        for k in range(0, n, 2):
            packed.append(row[x + k] << 4 | (row[x + k + 1] if k + 1 < n else 0))
        if len(packed) % 2:
            packed.append(0)
        rle += bytes([0, n]) + packed
        x += n
    rle += b"\0\0"
rle += b"\0\1"
open("made_rle4.bmp", "wb").write(bmp(w, h, 4, 2, table(four.getpalette(), 16), bytes(rle)))

# 16 bits of 5-5-5 with no masks given, rows bottom-up, each padded to four bytes.
data = bytearray()
for y in range(h - 1, -1, -1):
    for x in range(w):
        r, g, b = src.getpixel((x, y))
        data += struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
    data += bytes(-len(data) % 4)
open("made_555.bmp", "wb").write(bmp(w, h, 16, 0, b"", bytes(data)))

# Top-down: Pillow's 8-bit and 24-bit files with their rows turned and the height negated.
for name, out in [("pil_8.bmp", "made_8_topdown.bmp"), ("pil_24.bmp", "made_24_topdown.bmp")]:
    b = bytearray(open(name, "rb").read())
    at, = struct.unpack("<I", b[10:14])
    width, height, bits = struct.unpack("<iiH", b[18:26] + b[28:30])
    stride = (width * bits + 31) // 32 * 4
    rows = [b[at + i * stride:at + (i + 1) * stride] for i in range(height)]
    b[22:26] = struct.pack("<i", -height)
    b[at:at + height * stride] = b"".join(reversed(rows))
    open(out, "wb").write(bytes(b))

# OS/2's version 2: Pillow's 8-bit file with its 40-byte header grown to 64, the rest 0.
b = bytearray(open("pil_8.bmp", "rb").read())
at, = struct.unpack("<I", b[10:14])
b = b[:14] + struct.pack("<I", 64) + b[18:54] + bytes(24) + b[54:]
b[2:6] = struct.pack("<I", len(b))
b[10:14] = struct.pack("<I", at + 24)
open("made_os2v2_8.bmp", "wb").write(bytes(b))
PY

# The references: Pillow's reading of each file, with which ImageMagick's must agree (ImageMagick
# misreads OS/2's version 2 header: there the pixels of the file it was made from must agree).
for f in *.bmp; do
  case $f in
    made_os2v2_8.bmp) $C pil_8.bmp -depth 8 "rgb:$T/magick.rgb" ;;
    *) $C "$f" -depth 8 "rgb:$T/magick.rgb" ;;
  esac
  /usr/bin/python3 - "$f" "${f%.bmp}.png" "$T/magick.rgb" <<'PY'
import sys
from PIL import Image
pil = Image.open(sys.argv[1]).convert("RGBA")
pil.save(sys.argv[2])
magick = open(sys.argv[3], "rb").read()
rgb = [v for p in pil.getdata() for v in p[:3]]
worst = max(abs(a - b) for a, b in zip(rgb, magick))
if len(magick) != len(rgb) or worst > (1 if "5" in sys.argv[1] else 0):
    sys.exit(sys.argv[1] + ": Pillow and ImageMagick differ by %d" % worst)
PY
done
