#!/usr/bin/env bash
# play.sh -- ./vyr play: Firefly Night in a window, with sound where a sound device answers.
# Says what is missing when there is no display to open a window on.
# Usage: play.sh <build folder>     (the build has made bin/ and examples/firefly/game.wad)
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1/bin/vyrrun" ] || [ ! -f "$1/examples/firefly/game.wad" ]; then
  echo "usage: $0 <build folder with bin/vyrrun and examples/firefly/game.wad>" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
RUN=$BUILD/firefly-play

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<MSG
./vyr play needs a display to open its window on, and none is set (neither DISPLAY nor
WAYLAND_DISPLAY). Run it from a desktop session, or through an X server of its own:
    xvfb-run ./vyr play        (a window nobody sees; xvfb is installed by ./vyr)
To watch the game without a window, ./vyr demo plays it headless and writes its pictures.
MSG
  exit 1
fi
sound=yes
if [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  sound=no
  echo "vyr play: no sound device was found (no /dev/snd, no PulseAudio or PipeWire): the game plays silently"
fi

mkdir -p "$RUN/logs" "$RUN/saves"
cat >"$RUN/firefly.ini" <<INI
; firefly.ini -- Firefly Night in a window (written by play.sh)
LOGGINGPATH = $RUN/logs
GamePath = $RUN/saves
WindowScale = 2
INI
[ "$sound" = yes ] || echo "NoSound = On" >>"$RUN/firefly.ini"
echo "vyr play: Firefly Night -- click the fireflies; S saves, L loads, R plays again, Esc ends"
cd "$RUN"
status=0
"$BUILD/bin/vyrrun" -- "$RUN/firefly.ini" "$BUILD/examples/firefly/game.wad" || status=$?
if [ "$status" -ne 0 ]; then
  echo "vyr play: the game could not run (exit status $status). What the engine reported:" >&2
  grep -E 'Error|Fatal' "$RUN/logs/errors.log" 2>/dev/null | tail -n 8 >&2 || true
  exit "$status"
fi
echo "vyr play: saves in $RUN/saves, logs in $RUN/logs"
