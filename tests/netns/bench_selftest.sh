#!/bin/bash
# The bench is always taken down: after success, after a failing command,
# after SIGTERM and SIGINT, and (on the next run) after its owner was killed
# outright. Exit 77 = skipped (not root), unless CI=true.
set -u
bench=$(dirname "$(readlink -f "$0")")/bench.sh

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the namespace test bench needs root"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi

fail() { echo "FAIL: $*"; exit 1; }
left() { ip netns list | awk '{print $1}' | grep -c "^swpb$1-" ; }

# Exit status passes through; nothing is left.
out=$("$bench" run sh -c 'echo "$SWP_BENCH"; ip -br link show eth0 >/dev/null || exit 9; exit 3')
rc=$?
[ $rc -eq 3 ] || fail "run gave $rc, not the command's 3"
name=${out#swpb}
[ "$(left "$name")" -eq 0 ] || fail "bench $out left behind after a failing command"

# An emulator-like child still running inside is stopped with the bench.
# Job control: without it a background job starts with SIGINT ignored.
set -m
for sig in TERM INT; do
    set -m
    "$bench" run sh -c 'echo "$SWP_BENCH" > '"/tmp/bench-self.$$"'; ip netns exec "$SWP_NS_LAN" sleep 60 & sleep 60' &
    pid=$!
    for _ in $(seq 50); do [ -s "/tmp/bench-self.$$" ] && break; sleep 0.1; done
    name=$(cat "/tmp/bench-self.$$"); rm -f "/tmp/bench-self.$$"
    [ -n "$name" ] || fail "no bench came up"
    kill -$sig $pid
    wait $pid
    set +m
    [ "$(left "${name#swpb}")" -eq 0 ] || fail "bench $name left behind after SIG$sig"
done

# A bench whose owner died without cleaning up is removed by the next run.
bash -c 'exec "$0" up "swpb$$"' "$bench" || fail "up failed"
stale=$(ip netns list | awk '{print $1}' | grep '^swpb[0-9]*-pc$' | while read -r ns; do
    p=${ns#swpb}; p=${p%-pc}; [ -d "/proc/$p" ] || echo "$p"; done | head -1)
[ -n "$stale" ] || fail "no stale bench to reap"
"$bench" run true || fail "run failed"
[ "$(left "$stale")" -eq 0 ] || fail "stale bench swpb$stale was not reaped"
echo "PASS"
