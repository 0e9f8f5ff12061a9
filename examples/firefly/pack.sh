#!/usr/bin/env bash
# pack.sh -- builds Firefly Night's game.wad from its sources with the engine's own tools:
#   1. vyrasset font: two bitmap fonts from the system's DejaVu Sans Bold;
#   2. genfirefly: the colour list, the pictures (PNG), the sound effects (WAV), the music (MIDI);
#   3. vyrasset palette, bitmap, wave, midi, frametable, overlay: the engine's records;
#   4. vyrlint checks the scripts, vyrwad packs everything named in game/manifest.txt.
# Usage: pack.sh <folder with the tools and genfirefly> <output folder>
# Writes <output folder>/game.wad; the intermediate files stay in <output folder>/src and /res.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <folder with vyrasset, vyrwad, vyrlint and genfirefly> <output folder>" >&2
  exit 2
fi
BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$2
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for tool in vyrasset vyrwad vyrlint genfirefly; do
  [ -x "$BIN/$tool" ] || { echo "pack.sh: $BIN/$tool is missing (build it first)" >&2; exit 1; }
done
[ -f "$FONT" ] || { echo "pack.sh: the font $FONT is missing (Debian package fonts-dejavu-core)" >&2; exit 1; }

rm -rf "$OUT/src" "$OUT/res"
mkdir -p "$OUT/src/png" "$OUT/src/wav" "$OUT/res"
SRC=$OUT/src RES=$OUT/res
quiet() { "$@" >/dev/null || { echo "pack.sh: failed: $*" >&2; exit 1; }; }

quiet "$BIN/vyrasset" font "$FONT" "$RES/small.fnt" --size 11
quiet "$BIN/vyrasset" font "$FONT" "$RES/big.fnt" --size 18
"$BIN/genfirefly" "$SRC" "$RES/small.fnt" "$RES/big.fnt"
quiet "$BIN/vyrasset" palette "$SRC/palette.txt" "$RES/palette.pal"
for png in "$SRC"/png/*.png; do
  name=$(basename "$png" .png)
  case $name in
    title|field) encoding=none ;;   # the backgrounds cover everything
    *) encoding=alpha ;;            # sprites: transparent pixels are skipped
  esac
  quiet "$BIN/vyrasset" bitmap "$png" "$RES/$name.bm" --palette "$RES/palette.pal" --encoding $encoding
done
for wav in "$SRC"/wav/*.wav; do
  quiet "$BIN/vyrasset" wave "$wav" "$RES/$(basename "$wav" .wav).snd"
done
quiet "$BIN/vyrasset" midi "$SRC/music.mid" "$RES/music.snd"
for f in "$HERE"/game/*.ftbl; do
  quiet "$BIN/vyrasset" frametable "$f" "$RES/$(basename "$f" .ftbl).ftb"
done
for f in "$HERE"/game/*.ovl; do
  quiet "$BIN/vyrasset" overlay "$f" "$RES/$(basename "$f" .ovl).ovr"
done
"$BIN/vyrlint" "$HERE"/game/*.scr >/dev/null 2>&1 || { "$BIN/vyrlint" "$HERE"/game/*.scr; exit 1; }
cp "$HERE"/game/*.scr "$HERE/game/manifest.txt" "$RES/"
quiet "$BIN/vyrwad" create "$OUT/game.wad.tmp" "$RES/manifest.txt"
mv "$OUT/game.wad.tmp" "$OUT/game.wad"
echo "pack.sh: $OUT/game.wad: $(grep -cE '^[0-9]' "$HERE/game/manifest.txt") resources"
