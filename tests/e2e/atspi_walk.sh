#!/bin/bash
# The screen reader's walk (atspi_walk.py) against swp-unit, run by
# tests/netns/bench.sh inside the bench's pc namespace: the unit listens in
# the lan namespace, the program runs under a virtual X display (Xvfb) with
# a session bus of the walk's own (dbus-run-session, which also starts the
# accessibility bus), never the user's. Afterwards the unit must keep what
# the walk typed.
# Usage: bench.sh run bash atspi_walk.sh BIN_FOLDER
set -u
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "$1" && pwd)"

skip() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: CI must run the screen reader walk: $*" >&2
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
[ -z "${SWP_BENCH_UNAVAILABLE:-}" ] || skip "$SWP_BENCH_UNAVAILABLE"
for tool in Xvfb xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || skip "$tool is missing (make deps installs it)"
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "python3-pyatspi is missing (make deps installs it)"

work="$(mktemp -d)"
unit_pid=""
xvfb_pid=""
cleanup() {
    [ -n "$unit_pid" ] && kill "$unit_pid" 2>/dev/null && wait "$unit_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A program folder of the walk's own: the product files of the build, the
# product INI as shipped (licence and cabling pages included).
folder="$work/program"
mkdir -p "$folder"
cp "$bin/swp-wizard" "$bin/swp-wizard.ini" "$folder/"
for f in License.rtf QIG Register.html UserGuide.pdf; do
    [ -e "$bin/$f" ] && ln -s "$bin/$f" "$folder/$f"
done
title="$(sed -n 's/^AppTitle=//p' "$folder/swp-wizard.ini" | tr -d '\r' | head -n 1)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ip netns exec "$SWP_NS_LAN" "$bin/swp-unit" --interface unit1 --state "$work/unit.json" --apply-delay 100 \
    >"$work/unit.log" 2>&1 &
unit_pid=$!
for _ in $(seq 50); do
    grep -q "listening on" "$work/unit.log" && break
    sleep 0.1
done
grep -q "listening on" "$work/unit.log" || { echo "FAIL: swp-unit did not start"; cat "$work/unit.log"; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
# The number comes before the server takes connections.
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

# No accessibility settings of anyone's: a home of the walk's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
dbus-run-session -- /usr/bin/python3 "$here/atspi_walk.py" "$folder/swp-wizard" "$title" || {
    echo "--- swp-unit:"
    cat "$work/unit.log"
    echo "--- Xvfb on $DISPLAY:"
    cat "$work/xvfb.log"
    exit 1
}

# What the walk typed reached the unit.
/usr/bin/python3 - "$work/unit.json" <<'EOF' || exit 1
import json, sys
state = json.load(open(sys.argv[1]))
unit = state["units"]["02:50:43:00:00:01"]
print("unit keeps:", json.dumps(unit))
ip, wl = unit.get("ip", {}), unit.get("wireless", {})
assert ip.get("dhcp") is False and ip.get("address") == "192.168.1.50", "address not kept"
assert ip.get("netmask") == "255.255.255.0" and ip.get("gateway") == "192.168.1.1", "mask or gateway not kept"
assert wl.get("ssid") == "Harbour", "network name not kept"
EOF
echo "PASS: the wizard walked by name on the accessibility bus"
