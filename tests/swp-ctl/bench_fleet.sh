#!/bin/bash
# Figures, never pass/fail: a LAN of 1 000 units that answer every broadcast
# at once (one swp-unit process, real restart times), against swp-ctl with
# its defaults.
#   1. discovery of 1 000 units: found, rounds, when the last unit came;
#      also with swp-ctl's receive buffer held to the stock 212 992 bytes;
#   2. `apply` of 1 000 units beside one unit: time ratio, datagrams per
#      unit, peak memory; and with --rate;
#   3. with 3 % loss each way (swp-unit --fault loss:3, seeded): units found
#      in each of RUNS discoveries, and plans for 1 000 units with every unit
#      changed and none failed, over PLAN_RUNS runs.
# Run inside the namespace bench: bash tests/netns/bench.sh run bash THIS BUILD
# SWP_FLEET_RUNS (default 20) sets RUNS, SWP_FLEET_PLAN_RUNS the lossy plans'
# alone (default RUNS; each takes one to two minutes); SWP_FLEET_UNITS
# (default 1000) the LAN; SWP_FLEET_PARTS (default "discovery apply loss")
# which of the three parts run.
set -u
build=${1:-build}
runs=${SWP_FLEET_RUNS:-20}
plan_runs=${SWP_FLEET_PLAN_RUNS:-$runs}
count=${SWP_FLEET_UNITS:-1000}
parts=" ${SWP_FLEET_PARTS:-discovery apply loss} "
part() { [[ $parts == *" $1 "* ]]; }
[ -z "${SWP_BENCH_UNAVAILABLE:-}" ] || { echo "bench_fleet: skipped: $SWP_BENCH_UNAVAILABLE"; exit 0; }
work=$(mktemp -d)
unit_pid=
trap '[ -n "$unit_pid" ] && { kill "$unit_pid"; wait "$unit_pid"; } 2>/dev/null; rm -rf "$work"' EXIT

echo kolma >"$work/pw"
mac() { printf '02:50:43:10:%02X:%02X' $(($1 >> 8)) $(($1 & 255)); }
{
    echo '{"units": ['
    for i in $(seq 1 "$count"); do
        printf '{"mac": "%s", "name": "fleet-%d", "password": "kolma"}' "$(mac "$i")" "$i"
        [ "$i" -lt "$count" ] && echo ,
    done
    echo ']}'
} >"$work/units.json"
plan() { # plan FILE FIRST LAST: a static address and a WPA network per unit
    {
        echo '{"version": 1, "passwordFile": "pw", "units": ['
        for i in $(seq "$2" "$3"); do
            printf '{"unit": "%s", "ip": {"dhcp": false, "address": "10.20.%d.%d",' "$(mac "$i")" $((i / 200)) $((10 + i % 200))
            printf ' "netmask": "255.255.0.0", "gateway": "10.20.0.1"},'
            printf ' "wireless": {"ssid": "fleet-%d", "security": "wpa-psk", "passphrase": "fleet-phrase"}}' "$i"
            [ "$i" -lt "$3" ] && echo ,
        done
        echo ']}'
    } >"$1"
}
plan "$work/one.json" 1 1
plan "$work/all.json" 1 "$count"

start_units() { # start_units [swp-unit options]: fresh units, settings from the factory
    [ -n "$unit_pid" ] && kill "$unit_pid" 2>/dev/null && wait "$unit_pid" 2>/dev/null
    # The old log would tell "listening" before the new process is up.
    rm -f "$work/state.json" "$work/unit.log"
    ip netns exec "$SWP_NS_LAN" "$build/bin/swp-unit" --config "$work/units.json" --state "$work/state.json" \
        --interface unit1 --quiet "$@" >"$work/unit.log" 2>&1 &
    unit_pid=$!
    for _ in $(seq 300); do grep -q listening "$work/unit.log" 2>/dev/null && return; sleep 0.1; done
    echo "bench_fleet: swp-unit did not start" >&2
    exit 1
}

seconds() { echo "$2 - $1" | bc; }

discover() { # discover LABEL RUNS [env]: one line per run
    local i err
    for i in $(seq "$2"); do
        err=$(env $3 "$build/bin/swp-ctl" discover --json 2>&1 >"$work/found.json")
        found=$(grep -c '"mac"' "$work/found.json")
        printf '  %-40s run %2d: %4d of %d found; %s\n' "$1" "$i" "$found" "$count" "${err#swp-ctl: }"
    done
}

if part discovery; then
    echo "Discovery of $count units (swp-ctl discover, 4 s wait):"
    start_units
    discover "default buffer" 3 ""
    discover "stock buffer (212 992 bytes)" 3 "SWP_TEST_RCVBUF_CAP=212992"
fi

apply() { # apply LABEL PLAN [options]: time, result counts, figures line
    local t0 t1 rc
    start_units
    t0=$(date +%s.%N)
    "$build/bin/swp-ctl" apply "$2" --json "${@:3}" >"$work/apply.json" 2>"$work/apply.err"
    rc=$?
    t1=$(date +%s.%N)
    elapsed=$(seconds "$t0" "$t1")
    printf '  %-40s %6.1f s  exit %d, %d changed, %d failed; %s\n' "$1" "$elapsed" "$rc" \
        "$(grep -c '"result": "changed"' "$work/apply.json")" "$(grep -c '"result": "failed"' "$work/apply.json")" \
        "$(tail -1 "$work/apply.err")"
}

if part apply; then
    echo
    echo "swp-ctl apply (static address and WPA network per unit; 4 s discovery included):"
    apply "one unit" "$work/one.json"
    one=$elapsed
    apply "$count units (default --jobs)" "$work/all.json"
    all=$elapsed
    printf '  %-40s %6.2f (target: at most 3)\n' "time ratio" "$(echo "$all / $one" | bc -l)"
    apply "$count units, --rate 200" "$work/all.json" --rate 200
fi
part loss || exit 0

echo
echo "3 % loss each way (swp-unit --fault loss:3), $runs discoveries, $plan_runs plans:"
seed=1
clean=0
whole=0
for i in $(seq "$runs"); do
    start_units --fault loss:3 --seed "$seed"
    discover "discovery, seed $seed" 1 ""
    [ "$found" -eq "$count" ] && whole=$((whole + 1))
    seed=$((seed + 1))
done
echo "  discoveries with every unit found: $whole of $runs"
for i in $(seq "$plan_runs"); do
    start_units --fault loss:3 --seed "$seed"
    t0=$(date +%s.%N)
    "$build/bin/swp-ctl" apply "$work/all.json" --json >"$work/apply.json" 2>"$work/apply.err"
    rc=$?
    t1=$(date +%s.%N)
    changed=$(grep -c '"result": "changed"' "$work/apply.json")
    [ "$rc" -eq 0 ] && [ "$changed" -eq "$count" ] && clean=$((clean + 1))
    printf '  plan, seed %-4d %6.1f s  exit %d, %d changed, %d failed %s\n' "$seed" "$(seconds "$t0" "$t1")" "$rc" \
        "$changed" "$(grep -c '"result": "failed"' "$work/apply.json")" \
        "$(grep '"reason"' "$work/apply.json" | sed 's/^ *"reason": //' | sort | uniq -c | tr -s ' \n' ' ')"
    seed=$((seed + 1))
done
echo "  plans with every unit changed and none failed: $clean of $plan_runs"
