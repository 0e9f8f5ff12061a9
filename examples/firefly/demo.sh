#!/usr/bin/env bash
# demo.sh -- ./vyr demo: plays Firefly Night headless with its recorded input (run.sh) and
# shows what happened: the lines its scripts printed, the save game it wrote, and its pictures
# at the cycles of shots.txt, converted to PNG.
# Usage: demo.sh <build folder>     (the build has made bin/ and examples/firefly/game.wad)
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1/bin/vyrrun" ] || [ ! -f "$1/examples/firefly/game.wad" ]; then
  echo "usage: $0 <build folder with bin/vyrrun and examples/firefly/game.wad>" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
BIN=$BUILD/bin
HERE=$(cd "$(dirname "$0")" && pwd)
RUN=$BUILD/firefly-demo

echo "== Firefly Night, packed by examples/firefly/pack.sh into"
echo "   $BUILD/examples/firefly/game.wad ($("$BIN/vyrwad" list "$BUILD/examples/firefly/game.wad" | grep -cE '^ *[0-9]') resources)"
echo
echo "== vyrrun: playing it headless with the input of examples/firefly/events.txt"
status=0
"$HERE/run.sh" "$BIN" "$BUILD/examples/firefly/game.wad" "$RUN" >"$RUN.log" 2>&1 || status=$?
grep '^vyrrun: [0-9]* cycle' "$RUN.log" | sed 's/^/   /' || true
[ "$status" -eq 0 ] || { cat "$RUN.log"; echo "== vyrrun exited with status $status"; }

echo
echo "== what the game's scripts printed (from $RUN/logs/errors.log)"
# PRINT lines are the notices whose text is the script's own (the engine's name a source file).
prints=$(sed -n '/] Notice: (Editor) /{/\.cpp([0-9]*) : /d;s/^.*] Notice: (Editor) /   /;s/"//g;p;}' "$RUN/logs/errors.log" 2>/dev/null) || true
echo "${prints:-   (nothing)}"

echo
echo "== the save game it wrote ($RUN/saves)"
for f in "$RUN"/saves/game[0-9]*.sav; do
  [ -f "$f" ] || { echo "   (none)"; continue; }
  echo "   $f:"
  grep -E '^(score|secondsleft|playing) ' "$f" | sed 's/^/      /'
  echo "      ... and $(($(wc -l <"$f") - 3)) more variables"
done

echo
echo "== its pictures, converted to PNG"
while read -r cycle name what; do
  case $cycle in ''|'#'*) continue ;; esac
  if [ -f "$RUN/shots/$name.bmp" ] && "$BIN/vyrasset" png "$RUN/shots/$name.bmp" "$RUN/shots/$name.png" >/dev/null; then
    printf '   cycle %5s  %-52s %s\n' "$cycle" "$RUN/shots/$name.png" "${what#\# }"
  else
    printf '   cycle %5s  %s was not taken\n' "$cycle" "$name"
  fi
done <"$HERE/shots.txt"
echo
echo "== play it yourself in a window with sound: ./vyr play"
exit $status
