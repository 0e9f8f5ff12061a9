#!/usr/bin/env bash
# checklayers_test.sh -- the layer check on a small tree of its own: every kind of include it
# must catch is named with file and line, what the table allows passes, a bad table is refused.
#   checklayers_test.sh PATH/TO/checklayers.sh
set -u
CHECK=$1
ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vyrlayers.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
failed=0
expect() { # expect NAME WANTED GOT
  if [ "$2" != "$3" ]; then
    printf '%s: expected\n%s\ngot\n%s\n' "$1" "$2" "$3"
    failed=1
  fi
}
put() { mkdir -p "$ROOT/$(dirname "$1")"; printf '%s\n' "${@:2}" > "$ROOT/$1"; }

put tools/layers/layers.txt \
  '@base = vyrcore/base' \
  'vyrcore/base        :' \
  'vyrcore/low         : @base    # a comment' \
  'vyrcore/low/leaf.h  : @base' \
  'vyrcore/top         : vyrcore/low' \
  'tools/*             : vyrcore/*' \
  'tests/*             : *'
put vyrcore/base/base.h '// base'
put vyrcore/low/low.h '#include "vyrcore/base/base.h"'
put vyrcore/low/low.cpp \
  '#include "vyrcore/low/low.h"' \
  '#include "vyrcore/top/top.h"' \
  '#include <SDL2/SDL.h>' \
  '#include "low.h"' \
  ' #  include "../top/top.h"' \
  '#include <vyrcore/top/top.h>'
put vyrcore/low/leaf.h '#include "vyrcore/base/base.h"' '#include "vyrcore/low/low.h"'
put vyrcore/top/top.h '#include "vyrcore/low/low.h"' '#include "top.h"'
put vyrcore/new/new.cpp '// a folder the table does not know'
put tools/tool/tool.cpp '#include "vyrcore/top/top.h"' '#include "tests/t/t.h"'
put tests/t/t.h '#include "tools/tool/tool.h"'

got=$(bash "$CHECK" "$ROOT" 2>&1)
rc=$?
expect "exit status with violations" 1 "$rc"
expect "violations" "tools/tool/tool.cpp:2: includes tests/t/t.h, which the layer table does not allow for tools/tool
vyrcore/low/leaf.h:2: includes vyrcore/low/low.h, which the layer table does not allow for vyrcore/low/leaf.h
vyrcore/low/low.cpp:2: includes vyrcore/top/top.h, which the layer table does not allow for vyrcore/low
vyrcore/low/low.cpp:5: includes vyrcore/top/top.h, which the layer table does not allow for vyrcore/low
vyrcore/low/low.cpp:6: includes vyrcore/top/top.h, which the layer table does not allow for vyrcore/low
vyrcore/new/new.cpp:1: folder vyrcore/new has no rule in the layer table
checklayers: 6 include(s) outside the layer table ($ROOT/tools/layers/layers.txt)" "$got"

# What is left is allowed.
rm -r "$ROOT/vyrcore/new" "$ROOT/vyrcore/low/low.cpp" "$ROOT/vyrcore/low/leaf.h" "$ROOT/tools/tool"
got=$(bash "$CHECK" "$ROOT" 2>&1)
rc=$?
expect "exit status of a clean tree" 0 "$rc"
expect "output of a clean tree" "" "$got"

# A table that names an unknown group is refused before any file is read.
echo 'vyrcore/other : @nosuch' >> "$ROOT/tools/layers/layers.txt"
got=$(bash "$CHECK" "$ROOT" 2>&1)
rc=$?
expect "exit status of a bad table" 2 "$rc"
expect "bad table" "$ROOT/tools/layers/layers.txt:8: unknown group @nosuch" "$got"

exit $failed
