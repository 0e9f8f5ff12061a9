#!/usr/bin/env bash
# demo.sh -- packs the demo game (examples/demo/game) into game.wad with vyrwad, runs it
# headless with vyrrun, feeding it the input events of examples/demo/events.txt, and shows what
# the game's scripts printed, the save files it wrote and the logs.
# Usage: examples/demo.sh <folder with vyrrun and vyrwad>    (./vyr demo passes build/bin)
# The run happens in <folder>/../demo-run, so the logs and saves land inside the build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1/vyrrun" ] || [ ! -x "$1/vyrwad" ]; then
  echo "usage: $0 <folder holding vyrrun and vyrwad>" >&2
  exit 2
fi
BINDIR=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
RUNDIR=$(cd "$BINDIR/.." && pwd)/demo-run
rm -rf "$RUNDIR"
mkdir -p "$RUNDIR/logs" "$RUNDIR/saves"
cp "$HERE/demo/demo.ini" "$RUNDIR/demo.ini"
cd "$RUNDIR"

if [ -x "$BINDIR/vyrlint" ]; then
  echo "== vyrlint: checking the game's scripts"
  "$BINDIR/vyrlint" "$HERE"/demo/game/*.scr
fi
echo "== vyrwad: packing $HERE/demo/game into game.wad"
"$BINDIR/vyrwad" create game.wad "$HERE/demo/game/manifest.txt"

echo
echo "== vyrrun: playing game.wad headless with the events of demo/events.txt"
status=0
"$BINDIR/vyrrun" --architecture --cycles 1000 --events "$HERE/demo/events.txt" -- demo.ini game.wad || status=$?
echo "== vyrrun exited with status $status"

echo
echo "== what the game's scripts printed (from logs/errors.log)"
grep -o 'VyrScriptPrintToLog() - .*' logs/errors.log | sed 's/^VyrScriptPrintToLog() - /  /' || echo "  (nothing)"

echo
echo "== save games in $RUNDIR/saves"
ls -l saves
for f in saves/game[0-9]*.sav; do
  [ -f "$f" ] || continue
  echo "-- $f"
  cat "$f"
done

for log in errors.log config.log debug.log; do
  path="$RUNDIR/logs/$log"
  echo
  if [ -f "$path" ]; then
    echo "== $path (first lines)"
    head -n 12 "$path"
  else
    echo "== $path was not written"
  fi
done
exit $status
