#!/usr/bin/env bash
# morvin-convert's colour matching onto DEFAULT.PAL beside ImageMagick's -remap and Pillow's
# quantize(palette=) on the same pictures: the mean error per channel (R/G/B, 8-bit levels)
# against the original, plain and dithered. A dithered picture is also compared as the eye sees
# it, both blurred (Gaussian, radius 1.5), which is where error diffusion shows its worth.
# Usage: scripts/convert_quality.sh [build dir]   (default build-bench; needs morvin-convert and
# DEFAULT.PAL there)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/packages.sh"
ensure_packages "${QUALITY_PACKAGES[@]}"
BUILD=$(realpath "${1:-$ROOT/build-bench}")
CONVERT="$BUILD/morvin-convert"
[[ -x "$CONVERT" && -f "$BUILD/DEFAULT.PAL" ]] || { echo "no morvin-convert in $BUILD" >&2; exit 2; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
cp "$BUILD/DEFAULT.PAL" .

# The pictures: a plasma, a photo-like swirl, ImageMagick's rose and its logo, all 320x200.
convert -seed 7 -size 320x200 plasma:fractal plasma.png
convert -seed 3 -size 320x200 gradient:orange-navy -swirl 180 -attenuate 0.3 +noise Gaussian swirl.png
convert rose: -resize '320x200!' rose.png
convert logo: -resize '320x200!' logo.png

# DEFAULT.PAL as a picture of its 256 colours, the map ImageMagick and Pillow match onto.
/usr/bin/python3 - <<'PY'
import struct
block = struct.pack("<HH", 8 * 256, 1) + bytes(range(256))
open("ALL.BSV", "wb").write(b"\xfd" + struct.pack("<HHH", 0x9000, 0, len(block)) + block)
PY
"$CONVERT" --palette DEFAULT.PAL ALL.BSV map.png

printf '%-8s %-26s %-22s %s\n' picture method "mean error R/G/B (all)" "blurred R/G/B (all)"
for pic in plasma swirl rose logo; do
  convert "$pic.png" +dither -remap map.png "im-plain-$pic.png"
  convert "$pic.png" -dither FloydSteinberg -remap map.png "im-fs-$pic.png"
  convert "$pic.png" -dither Riemersma -remap map.png "im-riemersma-$pic.png"
  for how in plain dither; do
    flag=()
    [[ $how == dither ]] && flag=(--dither)
    "$CONVERT" --palette DEFAULT.PAL "${flag[@]}" "$pic.png" "OUT.BSV"
    "$CONVERT" --palette DEFAULT.PAL OUT.BSV "morvin-$how-$pic.png"
  done
  /usr/bin/python3 - "$pic" <<'PY'
import sys
from PIL import Image, ImageChops, ImageFilter, ImageStat
pic = sys.argv[1]
src = Image.open(pic + ".png").convert("RGB")
pal = Image.new("P", (1, 1))
pal.putpalette([v for c in Image.open("map.png").convert("RGB").getdata() for v in c])
Image.Image.save(src.quantize(palette=pal, dither=Image.Dither.NONE).convert("RGB"),
                 "pillow-plain-" + pic + ".png")
Image.Image.save(src.quantize(palette=pal, dither=Image.Dither.FLOYDSTEINBERG).convert("RGB"),
                 "pillow-fs-" + pic + ".png")
def err(a, b):
    e = ImageStat.Stat(ImageChops.difference(a, b)).mean
    return "/".join("%.1f" % v for v in e) + " (%.2f)" % (sum(e) / 3)
blur = ImageFilter.GaussianBlur(1.5)
soft = src.filter(blur)
for name, label in [("morvin-plain", "morvin-convert"), ("im-plain", "ImageMagick +dither"),
                    ("pillow-plain", "Pillow"), ("morvin-dither", "morvin-convert --dither"),
                    ("im-fs", "ImageMagick FloydSteinberg"), ("im-riemersma", "ImageMagick Riemersma"),
                    ("pillow-fs", "Pillow FLOYDSTEINBERG")]:
    out = Image.open(name + "-" + pic + ".png").convert("RGB")
    print("%-8s %-26s %-22s %s" % (pic, label, err(src, out), err(soft, out.filter(blur))))
PY
done
