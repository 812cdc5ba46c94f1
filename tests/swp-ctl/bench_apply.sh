#!/bin/bash
# Figures, never pass/fail: the time of a 20-unit plan with one session at a
# time and with parallel sessions, beside one unit's, against swp-unit with
# its real restart time (3 s after an IP change) and swp-ctl's real waits.
# Run inside the namespace bench: bash tests/netns/bench.sh run bash THIS BUILD
set -u
build=${1:-build}
[ -z "${SWP_BENCH_UNAVAILABLE:-}" ] || { echo "bench_apply: skipped: $SWP_BENCH_UNAVAILABLE"; exit 0; }
work=$(mktemp -d)
unit_pid=
trap '[ -n "$unit_pid" ] && { kill "$unit_pid"; wait "$unit_pid"; } 2>/dev/null; rm -rf "$work"' EXIT

echo kolma >"$work/pw"
# 20 factory units; the plan gives each a static address and a WPA network.
{
    echo '{"units": ['
    for i in $(seq 1 20); do
        printf '{"mac": "02:50:43:00:02:%02d", "name": "bench-%d", "password": "kolma"}' "$i" "$i"
        [ "$i" -lt 20 ] && echo ,
    done
    echo ']}'
} >"$work/units.json"
plan() { # plan FILE FIRST LAST
    {
        echo '{"version": 1, "passwordFile": "pw", "units": ['
        for i in $(seq "$2" "$3"); do
            printf '{"unit": "02:50:43:00:02:%02d", "ip": {"dhcp": false, "address": "192.168.1.%d",' "$i" $((100 + i))
            printf ' "netmask": "255.255.255.0", "gateway": "192.168.1.1"},'
            printf ' "wireless": {"ssid": "bench", "security": "wpa-psk", "passphrase": "bench-phrase"}}'
            [ "$i" -lt "$3" ] && echo ,
        done
        echo ']}'
    } >"$1"
}
plan "$work/one.json" 1 1
plan "$work/all.json" 1 20

start_units() {
    [ -n "$unit_pid" ] && kill "$unit_pid" 2>/dev/null && wait "$unit_pid" 2>/dev/null
    # The old log would tell "listening" before the new process is up.
    rm -f "$work/state.json" "$work/unit.log"
    ip netns exec "$SWP_NS_LAN" "$build/bin/swp-unit" --config "$work/units.json" --state "$work/state.json" \
        --interface unit1 >"$work/unit.log" 2>&1 &
    unit_pid=$!
    for _ in $(seq 50); do grep -q listening "$work/unit.log" 2>/dev/null && return; sleep 0.1; done
    echo "bench_apply: swp-unit did not start" >&2
    exit 1
}

run() { # run LABEL PLAN JOBS
    start_units
    local t0 t1 out
    t0=$(date +%s.%N)
    out=$("$build/bin/swp-ctl" apply "$2" --jobs "$3" --timeout 2000)
    local rc=$?
    t1=$(date +%s.%N)
    printf '%-34s %6.1f s  (exit %d, %d changed)\n' "$1" "$(echo "$t1 - $t0" | bc)" "$rc" \
        "$(echo "$out" | grep -c " changed")"
}

echo "swp-ctl apply (IP and WPA network per unit; 2 s discovery included):"
run "one unit" "$work/one.json" 1
run "20 units, --jobs 1" "$work/all.json" 1
run "20 units, --jobs 20" "$work/all.json" 20
