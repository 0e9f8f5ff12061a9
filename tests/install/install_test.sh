#!/usr/bin/env bash
# install_test.sh -- installs a build into a fresh prefix and uses it the way a game developer
# would, from folders that know nothing of the engine's tree.
# Usage: install_test.sh <build folder> <source folder> <work folder> [compiler flags]
set -euo pipefail
BUILD=$1 SRC=$2 WORK=$3 FLAGS=${4:-}
unset VYR_PLUGIN_PATH   # the installed engine must find its plug-ins by itself
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK"
PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || fail "cmake --install (see $WORK/install.log)"

LIBDIR=$(dirname "$(find "$PREFIX" -name libvyrcore.so | head -n 1)")
[ -n "$LIBDIR" ] || fail "libvyrcore.so was not installed"
for f in include/vyrcore/world/world.h include/vyrcore/kernel/startup/startup.h \
         include/vyrraster/rendrbuf/rendrbuf.h bin/vyrrun bin/vyrwad bin/vyrasset bin/vyrlint; do
  [ -e "$PREFIX/$f" ] || fail "$f was not installed"
done
for f in libvyrraster.so libvyrwindisp.so libvyrdxaudio.so libvyrplaysound.so \
         cmake/Vyr/VyrConfig.cmake cmake/Vyr/VyrConfigVersion.cmake pkgconfig/vyr.pc; do
  [ -e "$LIBDIR/$f" ] || fail "$f was not installed beside libvyrcore"
done

# The game developer's own folder: the host example alone, built with find_package(Vyr).
cp -r "$SRC/examples/host" "$WORK/mygame"
cmake -S "$WORK/mygame" -B "$WORK/mygame-build" -DCMAKE_PREFIX_PATH="$PREFIX" \
      -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" >"$WORK/cmake.log" 2>&1 ||
  { cat "$WORK/cmake.log"; fail "configuring the host example against the package"; }
cmake --build "$WORK/mygame-build" >"$WORK/build.log" 2>&1 ||
  { cat "$WORK/build.log"; fail "building the host example against the package"; }

# The same program through pkg-config.
PKG_CONFIG_PATH=$LIBDIR/pkgconfig pkg-config --exists vyr || fail "pkg-config does not know vyr"
# shellcheck disable=SC2046,SC2086
c++ -std=c++17 $FLAGS "$SRC/examples/host/mygame.cpp" -o "$WORK/mygame-pc" \
    $(PKG_CONFIG_PATH=$LIBDIR/pkgconfig pkg-config --cflags --libs vyr) \
    -Wl,-rpath,"$(PKG_CONFIG_PATH=$LIBDIR/pkgconfig pkg-config --variable=libdir vyr)" ||
  fail "building the host example with pkg-config"

# A one-script game packed by the installed vyrwad, played by both programs: the world uses the
# program's own command BEEP and ends itself after a few turns.
mkdir -p "$WORK/game"
cat >"$WORK/game/world.scr" <<'SCR'
BEGIN HostWorld;
ONSTARTUP:
    turns = 0;
    BEEP;
    PRINT "host world started";
    RETURN;
ONPLAYLOOPTURN:
    turns += 1;
    IF turns >= 5 THEN
        EXITFLAG = 1;
    IFEND
    RETURN 1;
ONSHUTDOWN:
    PRINT "host world ends after" turns;
    RETURN;
END;
SCR
printf '100 world.scr\nstartup 100\n' >"$WORK/game/manifest.txt"
"$PREFIX/bin/vyrlint" "$WORK/game/world.scr" >/dev/null || fail "installed vyrlint"
"$PREFIX/bin/vyrwad" create "$WORK/game.wad" "$WORK/game/manifest.txt" >/dev/null || fail "installed vyrwad"
for prog in "$WORK/mygame-build/mygame" "$WORK/mygame-pc"; do
  rm -rf "$WORK/run" && mkdir -p "$WORK/run" && cd "$WORK/run"
  printf 'ERRORLOGFILE=errors.log\n' >run.ini
  timeout 60 "$prog" run.ini "$WORK/game.wad" >out.txt 2>&1 || { cat out.txt; fail "$prog exited non-zero"; }
  grep -q "host world started" errors.log || { cat out.txt errors.log; fail "$prog did not start the world"; }
  grep -q "host world ends after" errors.log || { cat errors.log; fail "$prog did not end the world"; }
  grep -q "invalid keyword" errors.log && { cat errors.log; fail "$prog did not know its own command"; }
done
# The installed game host plays the example game: the display plug-in and the overlay
# rendering engine come from the prefix, and the title screen is drawn as in the build.
mkdir -p "$WORK/firefly" && cd "$WORK/firefly"
printf 'LOGGINGPATH=%s\nGamePath=%s\nNoSound=On\nDEBUGLEVEL=1\n' "$WORK/firefly" "$WORK/firefly" >firefly.ini
SDL_VIDEODRIVER=dummy timeout 60 "$PREFIX/bin/vyrrun" --step-ms 20 --cycles 30 --screenshot "30:$WORK/firefly/title.bmp" \
    -- "$WORK/firefly/firefly.ini" "$BUILD/examples/firefly/game.wad" >out.txt 2>&1 || { cat out.txt; fail "installed vyrrun"; }
grep -q "display class 'VyrDisplayWinDIB256' (vyrwindisp.dll)" debug.log || { cat out.txt; fail "no window display"; }
grep "trying '.*libvyrwindisp.so'" debug.log | tail -n 1 | grep -q "'$PREFIX/" ||
  { grep trying debug.log; fail "the display plug-in was not taken from the prefix"; }
"$PREFIX/bin/vyrasset" compare "$SRC/examples/firefly/reference/title.png" title.bmp ||
  fail "the installed engine draws the title screen otherwise"
echo "installed package: headers, libraries, plug-ins, tools, CMake package and pkg-config work"
