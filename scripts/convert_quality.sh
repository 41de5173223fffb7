#!/usr/bin/env bash
# morvin-convert's colour matching onto DEFAULT.PAL beside ImageMagick's -remap and Pillow's
# quantize(palette=) on the same pictures: the mean error per channel (R/G/B, 8-bit levels)
# against the original, plain and dithered. A dithered picture is also compared as the eye sees
# it, both blurred (Gaussian, radius 1.5), which is where error diffusion shows its worth.
# Then the three tools' time and peak memory (/usr/bin/time, the best of five runs) on the same
# jobs: a new 256-colour palette for a 320x200 picture, the picture onto DEFAULT.PAL, and a
# 24-megapixel camera JPEG fitted to 320x200 with a new palette.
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

# Time and memory: each job as each tool does it, the fastest of five runs and its peak memory.
convert -seed 11 -size 6000x4000 plasma:fractal -attenuate 0.2 +noise Gaussian -quality 90 \
  -sampling-factor 2x2 photo.jpg
cat >pil_new.py <<'PY'
import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").quantize(256, method=Image.Quantize.LIBIMAGEQUANT).save(sys.argv[2])
PY
cat >pil_onto.py <<'PY'
import sys
from PIL import Image
pal = Image.new("P", (1, 1))
pal.putpalette([v for c in Image.open("map.png").convert("RGB").getdata() for v in c])
Image.open(sys.argv[1]).convert("RGB").quantize(palette=pal, dither=Image.Dither.NONE).save(sys.argv[2])
PY
cat >pil_fit.py <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.draft("RGB", (320, 200))
im = im.convert("RGB")
im.thumbnail((320, 200), Image.Resampling.BOX)
im.quantize(256, method=Image.Quantize.LIBIMAGEQUANT).save(sys.argv[2])
PY
measure() {
  local best="" rss=0 t m
  for _ in 1 2 3 4 5; do
    if ! /usr/bin/time -f '%e %M' -o time.txt "$@" >/dev/null 2>&1; then
      printf '%-18s' refused
      return
    fi
    read -r t m <time.txt
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    ((m > rss)) && rss=$m
  done
  printf '%6.0f ms %6.1f MB' "$(awk -v t="$best" 'BEGIN { print t * 1000 }')" \
    "$(awk -v m="$rss" 'BEGIN { print m / 1024 }')"
}
printf '\n%-34s %-20s %-20s %s\n' job morvin-convert ImageMagick Pillow
printf '%-34s %s  %s  %s\n' "320x200 new palette (swirl)" \
  "$(measure "$CONVERT" swirl.png NEW.BSV)" \
  "$(measure convert swirl.png +dither -colors 256 im-new.png)" \
  "$(measure /usr/bin/python3 pil_new.py swirl.png pil-new.png)"
printf '%-34s %s  %s  %s\n' "320x200 onto DEFAULT.PAL (swirl)" \
  "$(measure "$CONVERT" --palette DEFAULT.PAL swirl.png ONTO.BSV)" \
  "$(measure convert swirl.png +dither -remap map.png im-onto.png)" \
  "$(measure /usr/bin/python3 pil_onto.py swirl.png pil-onto.png)"
printf '%-34s %s  %s  %s\n' "6000x4000 JPEG fitted, new palette" \
  "$(measure "$CONVERT" --fit photo.jpg PHOTO.BSV)" \
  "$(measure convert -define jpeg:size=640x400 photo.jpg -resize 320x200 +dither -colors 256 im-fit.png)" \
  "$(measure /usr/bin/python3 pil_fit.py photo.jpg pil-fit.png)"
