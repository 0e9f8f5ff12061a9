#!/usr/bin/env bash
# tutorial_test.sh -- does what docs/tutorial.md tells a reader to do with Pop and checks the
# outcome: the game packs, a headless round pops two balloons and ends with QUIT, and a
# breakpoint stops the screen's script with the watched variable.
# Usage: tutorial_test.sh <bin folder> <source folder> <a WAV file> <work folder>
set -euo pipefail
BIN=$1 SRC=$2 WAV=$3 WORK=$4
fail() { echo "FAILED: $*"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed: skipped"; exit 77; }
rm -rf "$WORK"
"$SRC/examples/tutorial/make.sh" "$BIN" "$WORK" "$WAV" >"$WORK.log" 2>&1 || { cat "$WORK.log"; fail "make.sh"; }
cd "$WORK"
"$BIN/vyrrun" --step-ms 20 --cycles 300 --events "$SRC/examples/tutorial/events.txt" \
    --screenshot 12:popped.bmp -- pop.wad >run.txt 2>&1 || { cat run.txt; fail "the headless round"; }
grep -q "the engine raised its exit flag" run.txt || { cat run.txt; fail "QUIT did not end the game"; }
# PRINT lines are the notices whose text is the script's own (the engine's name a source file).
prints=$(sed -n '/] Notice: (Editor) /{/\.cpp([0-9]*) : /d;s/^.*] Notice: (Editor) //p;}' errors.log)
expected='"Pop begins" 
"popped" 1
"popped" 2
"balloons popped" 2'
[ "$prints" = "$expected" ] || fail "the scripts printed:
$prints
expected:
$expected"
"$BIN/vyrasset" png popped.bmp popped.png >/dev/null || fail "the screenshot"
"$BIN/vyrrun" --step-ms 20 --cycles 300 --events "$SRC/examples/tutorial/events.txt" \
    --break screen.scr:4 --watch popped -- pop.wad >break.txt 2>&1 || { cat break.txt; fail "the run with a breakpoint"; }
grep -q 'Script debugger stop: User breakpoint  \[PopScreen\] at line 4: popped += 1;  watch: popped = 1' errors.log ||
  { grep -i debugger errors.log; fail "no stop at the breakpoint"; }
echo "the tutorial's game packs, plays and stops at its breakpoint"
