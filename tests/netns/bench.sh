#!/bin/bash
# Test network of network namespaces, for everything that opens the engine's
# or the emulator's sockets. Nothing here touches the host's own interfaces:
# every link is created inside a namespace of the bench.
#
#   bench.sh up NAME         create NAME-pc and NAME-lan
#   bench.sh down NAME       stop what runs inside them and remove them
#   bench.sh exec NAME pc|lan CMD...
#   bench.sh run CMD...      up with a fresh name, run CMD inside NAME-pc,
#                            always down afterwards (also on failure, SIGINT,
#                            SIGTERM); exits with CMD's status
#
# Layout (each name is local to its namespace):
#
#   NAME-pc                              NAME-lan
#   eth0 192.168.0.10/24  <-- veth -->   pc0  \
#   eth1 192.168.0.11/24  <-- veth -->   pc1   +- br0 (bridge, no address)
#        (down; raise it for the        unit1-p /  \ unit2-p
#         two-interface cases)            |           |
#                                 unit1 192.168.1.254/24  unit2 192.168.1.253/24
#
# The units sit in another subnet than the pc, as a factory-fresh unit does;
# on-link routes in both directions let a unit answer by unicast too.
#
# `run` exports SWP_BENCH (the name), SWP_NS_PC, SWP_NS_LAN and SWP_BENCH_SCRIPT
# to CMD. When the bench cannot be built (not root, no `ip netns`), `run` still
# runs CMD, outside any namespace, with SWP_BENCH_UNAVAILABLE set to the reason,
# so that a test can report itself skipped (or failed under CI).

set -u

PREFIX=swpb

die() { echo "bench.sh: $*" >&2; exit 2; }

q() { "$@" >/dev/null 2>&1; }

down() {
    local name=$1 ns pid
    for ns in "$name-pc" "$name-lan"; do
        [ -e "/var/run/netns/$ns" ] || continue
        # Whatever still runs inside was started by the bench's user (the
        # emulators); it would keep the namespace alive.
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -TERM "$pid" 2>/dev/null
        done
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break
            sleep 0.1
        done
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null
        done
        ip netns del "$ns" 2>/dev/null
    done
    return 0
}

# Benches left behind by a run that was killed outright (SIGKILL gives the
# trap no chance): their owner process is gone.
reap_stale() {
    local ns owner
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
        case $ns in
            $PREFIX[0-9]*-pc|$PREFIX[0-9]*-lan) ;;
            *) continue ;;
        esac
        owner=${ns#"$PREFIX"}
        owner=${owner%%-*}
        [ -d "/proc/$owner" ] && continue
        down "$PREFIX$owner"
    done
}

# /proc/sys/net shows the namespace of the process that opens it. With
# accept_local, a request that leaves one pc interface and comes back on the
# other reaches the program, as on the usual platform of the wizard.
sysctls() {
    ip netns exec "$1" sh -c '
        for c in all default; do
            echo 0 > /proc/sys/net/ipv4/conf/$c/rp_filter
            echo 1 > /proc/sys/net/ipv4/conf/$c/accept_local
            echo 1 > /proc/sys/net/ipv6/conf/$c/disable_ipv6 2>/dev/null
        done
        exit 0'
}

up() {
    local name=$1 pc="$1-pc" lan="$1-lan"
    [ -e "/var/run/netns/$pc" ] && die "bench $name exists already"
    ip netns add "$pc" || return 1
    ip netns add "$lan" || { ip netns del "$pc"; return 1; }
    {
        sysctls "$pc" && sysctls "$lan" &&
        ip -n "$pc" link set lo up &&
        ip -n "$lan" link set lo up &&
        ip -n "$lan" link add br0 type bridge &&
        ip -n "$lan" link set br0 up &&
        ip -n "$pc" link add eth0 type veth peer name pc0 netns "$lan" &&
        ip -n "$pc" link add eth1 type veth peer name pc1 netns "$lan" &&
        ip -n "$lan" link add unit1 type veth peer name unit1-p &&
        ip -n "$lan" link add unit2 type veth peer name unit2-p &&
        for port in pc0 pc1 unit1-p unit2-p; do
            ip -n "$lan" link set "$port" master br0 && ip -n "$lan" link set "$port" up || exit 1
        done &&
        ip -n "$pc" addr add 192.168.0.10/24 dev eth0 &&
        ip -n "$pc" addr add 192.168.0.11/24 dev eth1 &&
        ip -n "$pc" link set eth0 up &&
        ip -n "$pc" route add 192.168.1.0/24 dev eth0 &&
        ip -n "$lan" addr add 192.168.1.254/24 dev unit1 &&
        ip -n "$lan" addr add 192.168.1.253/24 dev unit2 &&
        ip -n "$lan" link set unit1 up &&
        ip -n "$lan" link set unit2 up &&
        ip -n "$lan" route add 192.168.0.0/24 dev unit1 metric 10 &&
        ip -n "$lan" route add 192.168.0.0/24 dev unit2 metric 20
    } || { echo "bench.sh: building $name failed" >&2; down "$name"; return 1; }
    # veth links report carrier a moment after they come up.
    local i
    for i in $(seq 50); do
        ip -n "$pc" link show eth0 | grep -q LOWER_UP &&
            ip -n "$lan" link show unit2 | grep -q LOWER_UP && return 0
        sleep 0.1
    done
    echo "bench.sh: links of $name did not come up" >&2
    down "$name"
    return 1
}

side() {
    case $2 in
        pc|lan) echo "$1-$2" ;;
        *) die "side must be pc or lan, not '$2'" ;;
    esac
}

stop_child() {
    [ -n "$RUN_CHILD" ] && kill -TERM "$RUN_CHILD" 2>/dev/null
    wait
}

run() {
    [ $# -ge 1 ] || die "run needs a command"
    local reason=""
    if [ "$(id -u)" != 0 ]; then
        reason="the namespace test bench needs root (ip netns)"
    elif ! command -v ip >/dev/null; then
        reason="the namespace test bench needs iproute2 (ip)"
    fi
    if [ -n "$reason" ]; then
        SWP_BENCH_UNAVAILABLE=$reason exec "$@"
    fi
    reap_stale
    # Globals: the traps run after this function has returned.
    RUN_NAME="$PREFIX$$"
    RUN_CHILD=""
    if ! up "$RUN_NAME"; then
        SWP_BENCH_UNAVAILABLE="building the namespace test bench failed" exec "$@"
    fi
    trap 'down "$RUN_NAME"' EXIT
    trap 'stop_child; exit 130' INT
    trap 'stop_child; exit 143' TERM HUP
    export SWP_BENCH=$RUN_NAME SWP_NS_PC="$RUN_NAME-pc" SWP_NS_LAN="$RUN_NAME-lan"
    SWP_BENCH_SCRIPT=$(readlink -f "$0")
    export SWP_BENCH_SCRIPT
    ip netns exec "$RUN_NAME-pc" "$@" &
    RUN_CHILD=$!
    wait "$RUN_CHILD"
    local rc=$?
    RUN_CHILD=""
    return $rc
}

[ $# -ge 1 ] || die "usage: bench.sh up|down|exec|run ..."
cmd=$1; shift
case $cmd in
    up)   [ $# -eq 1 ] || die "usage: bench.sh up NAME"; up "$1" ;;
    down) [ $# -eq 1 ] || die "usage: bench.sh down NAME"; down "$1" ;;
    exec) [ $# -ge 3 ] || die "usage: bench.sh exec NAME pc|lan CMD..."
          ns=$(side "$1" "$2") || exit 2; shift 2; exec ip netns exec "$ns" "$@" ;;
    run)  [ "${1:-}" = "--" ] && shift; run "$@" ;;
    *)    die "unknown command '$cmd'" ;;
esac
