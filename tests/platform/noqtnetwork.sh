#!/bin/bash
# Fails when any of the given programs or libraries needs Qt Network,
# directly or through a library it loads: it would load that library and its
# own dependencies (Kerberos, GSSAPI, libproxy, ...) at every start.
# Usage: noqtnetwork.sh FILE...
set -u
[ $# -gt 0 ] || { echo "noqtnetwork.sh: no files given" >&2; exit 1; }
failed=0
for file in "$@"; do
    if [ ! -e "$file" ]; then
        echo "noqtnetwork.sh: $file is missing (not built?)" >&2
        failed=1
        continue
    fi
    needed=$(readelf -d "$file" | awk '/NEEDED/ {print $5}')
    if [ -z "$needed" ]; then
        echo "noqtnetwork.sh: no dynamic section in $file" >&2
        failed=1
        continue
    fi
    if echo "$needed $(ldd "$file")" | grep -q 'libQt6Network'; then
        echo "noqtnetwork.sh: $file needs Qt Network" >&2
        failed=1
    fi
done
exit $failed
