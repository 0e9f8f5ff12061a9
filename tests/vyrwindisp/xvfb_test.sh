#!/usr/bin/env bash
# xvfb_test.sh TESTPROGRAM -- runs the window display's real-window test on a virtual X server
# of its own, and skips (exit 77) with a clear message where no such server can start.
set -u
program=$1
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (./vyr deps installs it)"; exit 77; }
command -v import >/dev/null && command -v compare >/dev/null ||
  { echo "SKIP: ImageMagick's import and compare are not installed"; exit 77; }
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fdfile"' EXIT
# The server writes its display number once it accepts clients; wait at most ten seconds.
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  kill -0 $server 2>/dev/null || break
  sleep 0.1
done
number=$(head -n 1 "$fdfile")
[ -n "$number" ] || { echo "SKIP: Xvfb cannot start here"; exit 77; }
# The X11 and D-Bus libraries that SDL loads keep allocations past exit (and SDL unloads them,
# so no suppression can name them): leaks are checked by the same tests on the dummy driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
DISPLAY=":$number" SDL_VIDEODRIVER=x11 VYR_ASSERT=abort "$program" --gtest_filter='WindowDisplayX11.*'
