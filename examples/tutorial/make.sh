#!/usr/bin/env bash
# make.sh -- builds pop.wad, the one-screen game of docs/tutorial.md, from the files of this
# folder: pictures drawn with ImageMagick, a palette from palette.txt, frame tables, the
# overlay, the scripts, and one sound.
# Usage: make.sh <folder with the vyr tools> <output folder> <a WAV file for the pop>
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 <folder with the vyr tools> <output folder> <a WAV file for the pop>" >&2
  exit 2
fi
BIN=$(cd "$1" && pwd)
WAV=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
OUT=$2
HERE=$(cd "$(dirname "$0")" && pwd)
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$OUT"
cd "$OUT"

# 1. Pictures, drawn without anti-aliasing so that they keep to the palette's colours.
convert -size 320x200 xc:'#87c8f0' +antialias -fill '#b4dcf8' -draw 'rectangle 0,150 319,199' \
        -fill '#f2f8fc' -draw 'ellipse 70,40 34,12 0,360' -draw 'ellipse 240,70 44,14 0,360' sky.png
for f in 0 1; do   # the balloon, its string swinging left and right
  convert -size 40x64 xc:none +antialias -fill '#e03a3a' -draw 'ellipse 20,22 17,21 0,360' \
          -fill '#8a1c1c' -draw 'ellipse 24,30 9,10 0,360' -fill '#e03a3a' -draw 'ellipse 19,21 14,18 0,360' \
          -fill '#ff9a90' -draw 'ellipse 13,14 4,6 0,360' \
          -stroke '#6b4a2b' -draw "line 20,43 $((18 + 4 * f)),63" balloon$f.png
done
convert -size 40x64 xc:none +antialias -fill '#fff176' \
        -draw 'polygon 20,10 24,24 38,26 26,34 30,50 20,40 10,50 14,34 2,26 16,24' pop.png
for f in 0 1; do   # the QUIT button, at rest and under the mouse
  colour=$([ $f = 0 ] && echo '#3556a8' || echo '#5f86e0')
  convert -size 64x22 xc:"$colour" +antialias -fill '#ffffff' -font "$FONT" -pointsize 12 \
          -gravity center -annotate 0 QUIT button$f.png
done

# 2. The palette, then every picture as a bitmap of it (sprites with transparent pixels).
"$BIN/vyrasset" palette "$HERE/palette.txt" palette.pal
"$BIN/vyrasset" bitmap sky.png sky.bm --palette palette.pal
for p in balloon0 balloon1 pop button0 button1; do
  "$BIN/vyrasset" bitmap $p.png $p.bm --palette palette.pal --encoding alpha
done

# 3. The sound, the frame tables and the overlay.
"$BIN/vyrasset" wave "$WAV" pop.snd
for t in sky balloon button; do
  "$BIN/vyrasset" frametable "$HERE/$t.ftbl" $t.ftb
done
"$BIN/vyrasset" overlay "$HERE/screen.ovl" screen.ovr

# 4. Check the scripts, then pack everything the manifest names.
"$BIN/vyrlint" "$HERE/world.scr" "$HERE/screen.scr"
cp "$HERE/world.scr" "$HERE/screen.scr" "$HERE/manifest.txt" .
"$BIN/vyrwad" create pop.wad manifest.txt
