#!/usr/bin/env bash
# firefly_pictures.sh -- the picture test of Firefly Night: plays the game headless with its
# recorded input (examples/firefly/run.sh) and compares every picture that
# examples/firefly/shots.txt names, exactly, with examples/firefly/reference/NAME.png. On a
# difference it writes the actual picture and a picture of the difference into the run folder
# (actual/NAME.png, diff/NAME.png) and names both.
# Usage: firefly_pictures.sh <bin folder> <game.wad> <run folder> [--update]
#   --update: after a deliberate change of the game, write the new pictures as the references
#   (cmake --build build --target firefly_references does this).
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ $# -eq 4 ] && [ "$4" != --update ]; }; then
  echo "usage: $0 <bin folder> <game.wad> <run folder> [--update]" >&2
  exit 2
fi
BIN=$1 WAD=$2 RUN=$3 UPDATE=${4:-}
GAME=$(cd "$(dirname "$0")/../../examples/firefly" && pwd)
REF=$GAME/reference

"$GAME/run.sh" "$BIN" "$WAD" "$RUN" >"$RUN.log" 2>&1 || { cat "$RUN.log"; echo "FAILED: the run of the game failed"; exit 1; }
rm -rf "$RUN/actual" "$RUN/diff"
mkdir -p "$RUN/actual" "$RUN/diff"
failed=0 count=0
while read -r cycle name _; do
  case $cycle in ''|'#'*) continue ;; esac
  count=$((count + 1))
  shot=$RUN/shots/$name.bmp
  if [ -n "$UPDATE" ]; then
    mkdir -p "$REF"
    "$BIN/vyrasset" png "$shot" "$REF/$name.png" >/dev/null
    echo "reference $REF/$name.png (cycle $cycle) written"
    continue
  fi
  if [ ! -f "$REF/$name.png" ]; then
    echo "FAILED: $REF/$name.png is missing (cycle $cycle): make the references with --update"
    failed=$((failed + 1))
  elif ! "$BIN/vyrasset" compare "$REF/$name.png" "$shot" --diff "$RUN/diff/$name.png" 2>"$RUN/diff/$name.txt"; then
    "$BIN/vyrasset" png "$shot" "$RUN/actual/$name.png" >/dev/null
    echo "FAILED: the picture of cycle $cycle differs from reference/$name.png:"
    sed 's/^/    /' "$RUN/diff/$name.txt"
    echo "    actual:     $RUN/actual/$name.png"
    echo "    difference: $RUN/diff/$name.png"
    failed=$((failed + 1))
  fi
done <"$GAME/shots.txt"
# References that no shot names any more are stale.
if [ -z "$UPDATE" ]; then
  for ref in "$REF"/*.png; do
    [ -f "$ref" ] || continue
    name=$(basename "$ref" .png)
    grep -qE "^[0-9]+[[:space:]]+$name([[:space:]]|\$)" "$GAME/shots.txt" ||
      { echo "FAILED: $ref is named by no line of shots.txt"; failed=$((failed + 1)); }
  done
fi
if [ "$failed" -ne 0 ]; then
  echo "$failed of $count pictures differ from their references. After a deliberate change of the game:"
  echo "    cmake --build build --target firefly_references"
  exit 1
fi
[ -n "$UPDATE" ] || echo "all $count pictures are the same as their references"
