#!/bin/sh
# Makes the GIF87a fixtures of the import tests with three independent encoders: ImageMagick
# (convert ... GIF87:), giflib's tools (gif2rgb, gifbuild) and gifsicle. The files are
# committed; this script only records how they were made.
# Needs: imagemagick, giflib-tools, gifsicle.
set -eu
cd "$(dirname "$0")"
C=/usr/bin/convert
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# ImageMagick: colour tables of 2 to 256 entries (minimum code sizes 2 to 8), interlaced and
# not, smaller and larger than the 320x200 screen.
$C -seed 7 -size 23x17 plasma:fractal -colors 2 GIF87:im_2c.gif
$C -seed 8 -size 31x13 plasma:fractal -colors 4 -interlace GIF GIF87:im_4c_interlaced.gif
$C -seed 9 -size 40x25 plasma:fractal -colors 8 GIF87:im_8c.gif
$C -seed 15 -size 60x30 plasma:fractal -colors 16 -interlace GIF GIF87:im_16c_interlaced.gif
$C -seed 10 -size 50x30 plasma:fractal -colors 32 -interlace GIF GIF87:im_32c_interlaced.gif
$C -seed 11 -size 64x40 plasma:fractal -colors 64 GIF87:im_64c.gif
$C -seed 12 -size 70x45 plasma:fractal -colors 128 -interlace GIF GIF87:im_128c_interlaced.gif
$C -seed 23 -size 96x60 plasma:fractal +dither -colors 256 GIF87:im_256c.gif
$C -seed 21 -size 40x26 plasma:fractal +dither -colors 16 -scale 1000% GIF87:im_16c_400x260.gif
$C -seed 22 -size 35x22 plasma:fractal +dither -colors 64 -scale 1000% -interlace GIF \
  GIF87:im_64c_350x220_interlaced.gif
$C -seed 24 -size 36x24 plasma:fractal +dither -colors 256 -scale 1000% GIF87:im_256c_360x240.gif

# giflib: gif2rgb's RGB-to-GIF mode (its own quantizer and encoder) and gifbuild, which writes
# a local colour table, an interlaced image and an image position of (100,50).
$C -seed 32 -size 90x50 plasma:fractal -depth 8 "rgb:$T/a.rgb"
gif2rgb -1 -c 3 -s 90 50 "$T/a.rgb" >gl_8c.gif
$C -seed 31 -size 120x80 plasma:fractal -depth 8 "rgb:$T/b.rgb"
gif2rgb -1 -c 8 -s 120 80 "$T/b.rgb" >gl_256c.gif
$C -seed 33 -size 330x205 gradient:red-blue -swirl 90 -depth 8 "rgb:$T/c.rgb"
gif2rgb -1 -c 5 -s 330 205 "$T/c.rgb" >gl_32c_330x205.gif
gifbuild gb_local_interlaced.txt >gb_local_interlaced.gif

# gifsicle re-encodes with its own LZW writer.
gifsicle --colors 2 im_8c.gif -o gs_2c.gif
gifsicle --colors 4 im_256c.gif -o gs_4c.gif
gifsicle --interlace im_64c.gif -o gs_64c_interlaced.gif
gifsicle --colors 128 -O2 gl_256c.gif -o gs_128c.gif
gifsicle -O3 --resize 340x215 gl_32c_330x205.gif -o gs_32c_340x215.gif
gifsicle --interlace im_16c_400x260.gif -o gs_16c_400x260_interlaced.gif
