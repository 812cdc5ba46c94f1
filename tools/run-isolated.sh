#!/bin/sh
# Runs a command in a network namespace of its own (an unprivileged user
# namespace is enough) whose only interface is one end of a veth pair with
# the address 10.99.0.1/24: the program finds an interface to search on, and
# nothing it sends can leave the namespace.
# Usage: run-isolated.sh CMD [ARGS...]
if [ "${SWP_ISOLATED:-}" != 1 ]; then
    SWP_ISOLATED=1 exec unshare -rn sh "$0" "$@"
fi
ip link set lo up &&
    ip link add veth0 type veth peer name veth1 &&
    ip addr add 10.99.0.1/24 dev veth0 &&
    ip link set veth1 up &&
    ip link set veth0 up || { echo "run-isolated: cannot set up the namespace's interface" >&2; exit 1; }
unset SWP_ISOLATED
exec "$@"
