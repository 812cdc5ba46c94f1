#!/bin/bash
# Runs each fuzzer for SECONDS, one after the other, seeded with valid inputs
# and with the inputs kept in tests/fuzz/regress/. Findings land in
# BUILD/findings/ as NAME-crash-* (or -leak-, -timeout-, -oom-); copy them to
# tests/fuzz/regress/NAME/ once mended so the replay tests keep them.
#   run.sh BUILD SECONDS NAME...
set -u
build=$1 seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mkdir -p "$build/findings"
status=0
for name in "$@"; do
    seeds="$build/seeds/$name" corpus="$build/corpus/$name"
    rm -rf "$seeds" && mkdir -p "$seeds" "$corpus"
    cp "$here/regress/$name"/* "$seeds"/ 2>/dev/null
    case $name in
        fuzz_recv|fuzz_unit) SWP_FUZZ_SEEDS="$seeds" "$build/bin/$name" ;;
        fuzz_ini) cp "$top/dist/swp-wizard.ini" "$top/tests/corpus/ini"/* "$seeds"/ ;;
        fuzz_rtf) cp "$top/dist/License.rtf" "$top/tests/corpus/licence"/* "$seeds"/ ;;
        fuzz_intlist) printf '\00410,20,30' >"$seeds/list"; printf '\010"10",$1F -5 x 0x7fffffff' >"$seeds/mixed" ;;
    esac
    echo "== $name for $seconds s"
    (cd "$build" && "./bin/$name" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="findings/$name-" "corpus/$name" "seeds/$name") || status=1
done
exit $status
