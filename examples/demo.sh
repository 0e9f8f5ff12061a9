#!/usr/bin/env bash
# demo.sh -- runs the game host vyrrun with the sample configuration and shows the logs.
# Usage: examples/demo.sh <folder with vyrrun>    (./vyr demo passes build/bin)
# The run happens in <folder>/../demo-run, so the logs land inside the build folder.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1/vyrrun" ]; then
  echo "usage: $0 <folder holding vyrrun>" >&2
  exit 2
fi
BINDIR=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
RUNDIR=$(cd "$BINDIR/.." && pwd)/demo-run
rm -rf "$RUNDIR"
mkdir -p "$RUNDIR/logs"
cp "$HERE/demo/demo.ini" "$RUNDIR/demo.ini"
cd "$RUNDIR"

echo "== vyrrun: starting the engine with demo.ini (in $RUNDIR)"
status=0
"$BINDIR/vyrrun" --architecture -- demo.ini || status=$?
echo "== vyrrun exited with status $status"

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
