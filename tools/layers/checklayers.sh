#!/usr/bin/env bash
# checklayers.sh -- fails on any include of the engine's own files that its layer table does
# not allow, naming file:line. Builds on bash, find and awk only.
#
#   checklayers.sh [ROOT [TABLE]]     ROOT: the repository (default: two folders up from here)
#                                     TABLE: default ROOT/tools/layers/layers.txt
# Exit status: 0 when every include is allowed, 1 on a violation, 2 on a bad table or usage.
set -euo pipefail

ROOT=${1:-"$(cd "$(dirname "$0")/../.." && pwd)"}
TABLE=${2:-"$ROOT/tools/layers/layers.txt"}
[ -d "$ROOT" ] || { echo "checklayers: no folder '$ROOT'" >&2; exit 2; }
[ -f "$TABLE" ] || { echo "checklayers: no layer table '$TABLE'" >&2; exit 2; }
cd "$ROOT"

# The folders that hold the engine's sources; build folders and the rest are not looked at.
TOPS=(vyrcore vyrraster vyrwindisp sound vyrinspect tools examples bench fuzz tests)
dirs=()
for t in "${TOPS[@]}"; do
  [ -d "$t" ] && dirs+=("$t")
done
[ ${#dirs[@]} -gt 0 ] || exit 0

find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.inl' \) \
    | LC_ALL=C sort \
    | awk -v table="$TABLE" -v tops="${TOPS[*]}" '
function fail_table(msg) { printf "%s:%d: %s\n", table, tline, msg > "/dev/stderr"; bad_table = 1 }

# A glob (only * is special) as an anchored regular expression.
function glob_re(g,    r, i, c) {
    r = "^"
    for (i = 1; i <= length(g); i++) {
        c = substr(g, i, 1)
        if (c == "*") r = r ".*"
        else if (index("\\^$.[]|()+?{}", c)) r = r "\\" c
        else r = r c
    }
    return r "$"
}

function dirname(p,    i) {
    i = match(p, /\/[^\/]*$/)
    return i ? substr(p, 1, i - 1) : ""
}

# Resolves "." and ".." in a relative path; "" when it climbs out of the repository.
function normalize(p,    n, parts, out, k, i) {
    n = split(p, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k == 0) return ""; k--; continue }
        out[++k] = parts[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
    return p
}

# Expands the groups in a list of allowed names.
function expand(list,    n, w, i, out) {
    n = split(list, w, /[ \t]+/)
    out = ""
    for (i = 1; i <= n; i++) {
        if (w[i] == "") continue
        if (substr(w[i], 1, 1) == "@") {
            if (!(w[i] in group)) { fail_table("unknown group " w[i]); continue }
            out = out " " group[w[i]]
        } else out = out " " w[i]
    }
    return out
}

# 1 when the rule "allowed" (an expanded list) lets a file include path (whose folder is dir).
function allowed_by(allowed, path, dir,    n, w, i, re) {
    n = split(allowed, w, /[ \t]+/)
    for (i = 1; i <= n; i++) {
        if (w[i] == "") continue
        if (w[i] == path || w[i] == dir) return 1
        if (index(w[i], "*")) {
            re = glob_re(w[i])
            if (dir ~ re || path ~ re) return 1
        }
    }
    return 0
}

BEGIN {
    ntops = split(tops, toplist, " ")
    for (i = 1; i <= ntops; i++) istop[toplist[i]] = 1
    npat = 0
    while ((getline line < table) > 0) {
        tline++
        sub(/#.*/, "", line)
        if (line ~ /^[ \t]*$/) continue
        if (match(line, /^[ \t]*@[A-Za-z0-9_]+[ \t]*=/)) {
            name = line; sub(/^[ \t]*/, "", name); sub(/[ \t]*=.*/, "", name)
            body = line; sub(/^[^=]*=/, "", body)
            group[name] = expand(body)
            continue
        }
        if (!match(line, /:/)) { fail_table("a rule needs \"WHO : WHAT...\""); continue }
        who = substr(line, 1, RSTART - 1); gsub(/[ \t]/, "", who)
        what = expand(substr(line, RSTART + 1))
        if (who == "") { fail_table("a rule without a folder or file"); continue }
        if (index(who, "*")) { pat[++npat] = who; patre[npat] = glob_re(who); patrule[npat] = what }
        else {
            if (who in rule) fail_table("a second rule for " who)
            rule[who] = what
        }
    }
    close(table)
    if (bad_table) exit 2
}

{
    file = $0
    dir = dirname(file)
    # The rule that judges this file, and whether its own folder is allowed implicitly.
    own = 0
    if (file in rule) allowed = rule[file]
    else if (dir in rule) { allowed = rule[dir]; own = 1 }
    else {
        allowed = ""
        for (i = 1; i <= npat; i++)
            if (dir ~ patre[i]) { allowed = patrule[i]; own = 1; break }
        if (i > npat) {
            printf "%s:1: folder %s has no rule in the layer table\n", file, dir
            violations++
            next
        }
    }
    lineno = 0
    while ((getline text < file) > 0) {
        lineno++
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
        quoted = text ~ /^[ \t]*#[ \t]*include[ \t]*"/
        inc = text
        sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", inc)
        sub(/[">].*$/, "", inc)
        if (inc ~ /^\.\.?\//) {
            # Relative to the including file.
            target = normalize(dir "/" inc)
            if (target == "") {
                printf "%s:%d: includes %s, outside the repository\n", file, lineno, inc
                violations++
                continue
            }
        } else if (index(inc, "/") == 0) {
            if (quoted) continue  # a header of the own folder
            continue              # a system header
        } else {
            top = inc; sub(/\/.*/, "", top)
            if (!(top in istop)) continue  # a library header (<SDL2/SDL.h>, <gtest/gtest.h>)
            target = normalize(inc)
        }
        tdir = dirname(target)
        if (own && tdir == dir) continue
        if (allowed_by(allowed, target, tdir)) continue
        printf "%s:%d: includes %s, which the layer table does not allow for %s\n", \
               file, lineno, target, (file in rule) ? file : dir
        violations++
    }
    close(file)
}

END {
    if (bad_table) exit 2
    if (violations) {
        printf "checklayers: %d include(s) outside the layer table (%s)\n", violations, table
        exit 1
    }
}
'
