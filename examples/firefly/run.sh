#!/usr/bin/env bash
# run.sh -- plays Firefly Night headless, the same way every time: vyrrun on its fixed clock
# (every cycle 20 ms of game time), SDL's dummy video and audio drivers, the recorded input of
# events.txt, and a picture after each cycle that shots.txt names. Used by ./vyr demo and by
# the picture test.
# Usage: run.sh <folder with vyrrun> <game.wad> <run folder>
# Writes into the run folder: firefly.ini, logs/ (errors.log holds what the scripts printed),
# saves/ (the save games) and shots/NAME.bmp; exits with vyrrun's status.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 <folder with vyrrun> <game.wad> <run folder>" >&2
  exit 2
fi
BIN=$(cd "$1" && pwd)
WAD=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$3"
RUN=$(cd "$3" && pwd)
rm -rf "$RUN/logs" "$RUN/saves" "$RUN/shots"
mkdir -p "$RUN/logs" "$RUN/saves" "$RUN/shots"
# The engine reads relative paths from its program's folder: the run folder is named whole.
cat >"$RUN/firefly.ini" <<INI
; firefly.ini -- a headless run of Firefly Night (written by run.sh)
LOGGINGPATH = $RUN/logs
GamePath = $RUN/saves
DEBUGLEVEL = 1
INI
shots=()
while read -r cycle name _; do
  case $cycle in ''|'#'*) continue ;; esac
  shots+=(--screenshot "$cycle:$RUN/shots/$name.bmp")
done <"$HERE/shots.txt"
cd "$RUN"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$BIN/vyrrun" --step-ms 20 --cycles 5000 --events "$HERE/events.txt" "${shots[@]}" -- "$RUN/firefly.ini" "$WAD"
