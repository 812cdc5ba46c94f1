#!/bin/sh
# make run: the launcher and the wizard.
# - As root (with ip(8)): against an emulated unit. Two network namespaces
#   joined by veth pairs (tests/netns/bench.sh), swp-unit in one, the program
#   in the other, so the search finds the unit and every page works. Nothing
#   touches the machine's own interfaces. Both namespaces and the unit go
#   away when the program ends or the command is interrupted.
# - Otherwise: the wizard in test mode (NonWorking), walked without a unit,
#   in a network namespace of its own (tools/run-isolated.sh), so that its
#   search never reaches the machine's real network.
# With no display it runs under Xvfb, walks to the device list (and, with the
# unit, logs in with the default password) and saves screenshots.
# Usage: tools/run.sh BUILD_FOLDER
set -e
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "$1/bin" && pwd)"
out="$(cd "$1" && pwd)/run"
bench="$here/../tests/netns/bench.sh"
mkdir -p "$out"
# A runtime folder of the run's own (the single-instance lock lives there),
# owned by whoever runs inside the namespaces too.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$out/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi

mode=testmode
if [ "$(id -u)" = 0 ] && command -v ip >/dev/null 2>&1; then
    mode=unit
fi

name="swpb$$"
unit_pid=""
child=""
cleanup() {
    if [ -n "$child" ]; then
        kill -TERM "-$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    if [ -n "$unit_pid" ]; then
        kill "$unit_pid" 2>/dev/null || true
        wait "$unit_pid" 2>/dev/null || true
    fi
    if [ "$mode" = unit ]; then
        bash "$bench" down "$name" >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Runs the program (and whatever runs it) as a process group of its own and
# waits for it; a signal to this script ends the whole group at once.
run_child() {
    setsid -w "$@" &
    child=$!
    rc=0
    wait "$child" || rc=$?
    child=""
    return $rc
}

# The program, in the namespace of the pc when there is a unit.
prefix=""
folder="$bin"
if [ "$mode" = unit ]; then
    if bash "$bench" up "$name"; then
        ip netns exec "$name-lan" "$bin/swp-unit" --interface unit1 >"$out/swp-unit.log" 2>&1 &
        unit_pid=$!
        i=0
        until grep -q "listening on" "$out/swp-unit.log" 2>/dev/null; do
            i=$((i + 1))
            if [ $i -gt 50 ] || ! kill -0 "$unit_pid" 2>/dev/null; then
                echo "make run: swp-unit did not start:" >&2
                cat "$out/swp-unit.log" >&2
                exit 1
            fi
            sleep 0.1
        done
        prefix="ip netns exec $name-pc"
        echo "make run: swp-unit (the default unit, password kolma) runs in namespace $name-lan;"
        echo "          the wizard in $name-pc. Its printout: $out/swp-unit.log"
    else
        echo "make run: the network namespaces could not be built; falling back to test mode" >&2
        mode=testmode
    fi
fi
if [ "$mode" = testmode ]; then
    # A program folder of its own whose INI sets test mode; the product
    # files are shared with the build.
    folder="$out/testmode"
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$bin/swp-wizard" "$folder/"
    for f in License.rtf QIG Register.html UserGuide.pdf; do
        [ -e "$bin/$f" ] && ln -s "$bin/$f" "$folder/$f"
    done
    sed 's/^NonWorking=.*/NonWorking=1/' "$bin/swp-wizard.ini" >"$folder/swp-wizard.ini"
    grep -q '^NonWorking=1' "$folder/swp-wizard.ini" || printf '[Setting]\r\nNonWorking=1\r\n' >>"$folder/swp-wizard.ini"
    if ! "$here/run-isolated.sh" true; then
        echo "make run: no network namespace could be made (unshare -rn), and the wizard may not" >&2
        echo "          search the machine's real network: not starting it" >&2
        exit 1
    fi
    prefix="$here/run-isolated.sh"
    echo "make run: no emulated unit (that needs root): the wizard runs in test mode (NonWorking)"
    echo "          in a network namespace of its own and can be walked through without a unit."
fi

# Run from the product folder, as from the installation media (the files the
# INI file names are found beside the program wherever it is started).
cd "$folder"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    run_child $prefix ./swp-wizard
    exit 0
fi

for tool in Xvfb xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "make run: $tool is missing (make deps installs it)" >&2; exit 1; }
done
rm -f "$out"/*.png
run_child $prefix xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    sh "$here/run-headless.sh" "$folder" "$out" "$mode" "$bin/swp-shots"
echo "Screenshots of the program under a virtual display:"
ls -1 "$out"/*.png
