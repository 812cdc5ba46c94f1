#!/bin/bash
# Every option swp-ctl's commands know is in its manual page and its bash
# completion, and neither lists an option that swp-ctl does not know.
set -u
ctl=$1 man=$2 completion=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in discover show set survey join wps apply doctor; do
    "$ctl" "$c" --help || { echo "options.sh: $c --help failed" >&2; exit 1; }
done | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/help"
awk 'prev == ".TP" { print } { prev = $0 }' "$man" | grep -oE '\\-\\-[a-z](\\-|[a-z])*' | sed 's/\\-/-/g' |
    sort -u >"$work/man"
grep -o -- '--[a-z][a-z-]*' "$completion" | sort -u >"$work/completion"
status=0
diff -u "$work/help" "$work/man" || { echo "options.sh: --help and the manual page differ" >&2; status=1; }
diff -u "$work/help" "$work/completion" || { echo "options.sh: --help and the completion differ" >&2; status=1; }
exit $status
