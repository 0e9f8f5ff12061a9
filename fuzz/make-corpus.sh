#!/usr/bin/env bash
# make-corpus.sh -- writes the seed inputs of every fuzz target into fuzz/corpus/<target>/:
# small texts written here, binary records made by the engine's own tools (vyrwad, vyrasset)
# from a build's bin folder. Run it again after a format changes:
#   fuzz/make-corpus.sh [BIN]        (BIN: a build's bin folder, default build/bin)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
cd "$ROOT/fuzz"
C=corpus
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
seed() { mkdir -p "$C/$1"; printf '%b' "$3" > "$C/$1/$2"; }

# --- texts -----------------------------------------------------------------------------------
seed script start 'BEGIN Seed;\nONSTARTUP:\n  x = 1;\n  IF x == 1 THEN\n    PRINT "one" x;\n  IFELSE\n    GOSUB SUB;\n  IFEND\n  RETURN 1;\nSUB:\n  y += 2; y = y * 3;\n  RETURN;\nEND;\n'
seed script labels 'BEGIN;\nA: B: MULTIGOSUB 2 A B;\n  list = 1|2|3; list[2] = 7; PRINT *list;\nRETURN;\nEND;\n'
seed varlist vars 'score = 41\nname = "Ada"\nlist = a|b|c\n; a comment\n// another\nlist[2] = x\n'
seed environ ini 'LOGGINGPATH=.\nDEBUGLEVEL=2\nFULLSCREEN=off\n# not a line\nARCHIVEFILE0=game.wad\n'
seed inifile ini 'LOGGINGPATH = ./logs\r\nDEBUGLEVEL=1\nNOSTREAMEDSOUND=ON\n=novalue\nnoequals\nWorldScriptID=100\n'
seed inifile longline "NAME=$(printf 'x%.0s' {1..700})\nNEXT=1\n"
seed events keys '# a comment\n1 keydown A\n2 keyup a\n3 keydown PAD5\n4 keydown 81\n'
seed events mouse '1 mousemove 10 20\n2 buttondown 10 20 0\n3 buttonup -5 7 1\n'
seed manifest pack '# the demo\nstartup 0x10\n16 world.scr\n17 "art/logo one.bmp" store\n0x200 sounds/click.wav compress\n'
seed textpalette colors '#000000 #ff0000 00ff00\n0,0,255 255,255,255 # comment\n200,100,50\n'
seed animtext frametable 'frametable\nid 1000\npalette 5\nbitmap 100\nstate 0\n  duration 1000\n  next 0\n  track 2d\n    mipmap 100 8 16\n    mipmap 101 8 16\n  end\n  track sound\n    sound 500 100 1\n  end\n  track box\n    box -8 -16 0 8 0 4\n  end\nend\nstate 1\n  duration 500\n  next 0\n  track 2d\n    mux8\n      mipmap 200 8 16\n    end\n  end\nend\n'
seed animtext overlay 'overlay\nscript 2\npalette 7\ncursor 0\nfont 0\nwindow 640 480\narea 640 480\nflags 0xf4\nobject "start button"\n  position 320 200 10\n  frametable 1000\n  states 0 0 0 1 0 2 1\nend\nobject cursor\n  position 0 0 0\n  flags 4\nend\n'

# --- records made by the tools ----------------------------------------------------------------
mkdir -p "$TMP/res"
printf 'BEGIN Seed;\nONSTARTUP:\n  RETURN 1;\nEND;\n' > "$TMP/res/100.scr"
head -c 3000 /dev/zero | tr '\0' 'a' > "$TMP/res/101"
printf 'two' > "$TMP/res/102"
"$BIN/vyrwad" create "$TMP/game.wad" "$TMP/res" --startup 100 >/dev/null
mkdir -p "$C/archive"; cp "$TMP/game.wad" "$C/archive/game.wad"
"$BIN/vyrwad" create "$TMP/stored.wad" "$TMP/res" --store >/dev/null
cp "$TMP/stored.wad" "$C/archive/stored.wad"
# The codec target puts the marker in front itself: its seeds are blocks without it.
mkdir -p "$C/codec"; dd if="$TMP/game.wad" bs=1 skip=44 count=40 status=none > "$C/codec/block"
printf 'aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbaaaaaaaa' > "$C/codec/text"

printf '#000000 #ff0000 #00ff00 #0000ff #ffffff 200,100,50\n' > "$TMP/pal.txt"
"$BIN/vyrasset" palette "$TMP/pal.txt" "$TMP/pal.cmap" >/dev/null
mkdir -p "$C/palette"; cp "$TMP/pal.cmap" "$C/palette/six.cmap"
# Frame table and overlay records, from the text seeds above.
mkdir -p "$C/frametable"
"$BIN/vyrasset" frametable "$C/animtext/frametable" "$C/frametable/table.ftbl" >/dev/null
"$BIN/vyrasset" overlay "$C/animtext/overlay" "$C/frametable/overlay.ovl" >/dev/null
# A screenshot: an 8-bit BMP of 4 x 2 pixels, bottom-up, with a palette of 4 colours.
bmp() {
  printf 'BM\x76\x00\x00\x00\x00\x00\x00\x00\x46\x00\x00\x00'
  printf '\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00'
  printf '\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00'
  printf '\x00\x01\x02\x03\x03\x02\x01\x00'
}
mkdir -p "$C/screenshot"; bmp > "$C/screenshot/shot.bmp"
"$BIN/vyrasset" png "$C/screenshot/shot.bmp" "$TMP/shot.png" >/dev/null
mkdir -p "$C/png"; cp "$TMP/shot.png" "$C/png/shot.png"
"$BIN/vyrasset" bitmap "$TMP/shot.png" "$TMP/shot.bmap" --palette "$TMP/pal.cmap" --encoding key >/dev/null
mkdir -p "$C/bitmap"; cp "$TMP/shot.bmap" "$C/bitmap/shot.bmap"
# TrueType: the table directory of an sfnt file with no tables (no font file is copied in).
mkdir -p "$C/truetype"; printf '\x00\x01\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00' > "$C/truetype/empty.ttf"
# The save-game list: a fresh list of nine slots with slot 2 in use.
python3 - "$C" <<'PY'
import os, struct, sys
out = os.path.join(sys.argv[1], "gamelist"); os.makedirs(out, exist_ok=True)
image = bytearray(3516)
image[0:4] = b"GAME"; struct.pack_into("<HHIIII", image, 4, 1, 0, 9, 3516, 388, 24)
slot = 16 + 388 * 2
struct.pack_into("<I", image, slot, 1)
image[slot + 4:slot + 4 + 13] = b"./game0003.sav"[:13]
image[slot + 260:slot + 270] = b"quick save"
open(os.path.join(out, "gamelist.sav"), "wb").write(image)
PY
# Sounds: a WAV file and a standard MIDI file written here, the engine's wave and MIDI stream
# images made from them by vyrasset, and the two forms of a "SMAN" file reference.
python3 - "$TMP" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1] + "/tone.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(11025)
    w.writeframes(b"".join(struct.pack("<h", (i % 40 - 20) * 800) for i in range(400)))
events = bytes([0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00])
midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
open(sys.argv[1] + "/note.mid", "wb").write(midi)
PY
mkdir -p "$C/wave" "$C/midifile" "$C/mids" "$C/soundref"
cp "$TMP/tone.wav" "$C/wave/tone.wav"
"$BIN/vyrasset" wave "$TMP/tone.wav" "$C/wave/tone.snd" >/dev/null
cp "$TMP/note.mid" "$C/midifile/note.mid"
"$BIN/vyrasset" midi "$TMP/note.mid" "$C/mids/note.mids" >/dev/null
printf 'SMANSTATIC music/theme.wav' > "$C/soundref/static"
printf 'SMANSTREAM music/theme.wav' > "$C/soundref/stream"
echo "make-corpus: seeds written to $(pwd)/$C"
