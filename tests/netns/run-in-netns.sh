#!/bin/sh
# Runs a namespace test with a prefix of its own for the namespaces it makes,
# and removes every namespace with that prefix afterwards, however the test
# ended. Usage: run-in-netns.sh PROGRAM [ARGS...]
SWP_NETNS_PREFIX="swpt$$"
export SWP_NETNS_PREFIX
cleanup() {
    if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null 2>&1; then
        for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$SWP_NETNS_PREFIX-"); do
            ip netns del "$ns" 2>/dev/null
        done
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
"$@"
