#!/bin/bash
# Fails when the program needs Qt Gui or Qt Widgets, directly or through a
# library it loads.
set -u
program=$1
needed=$(readelf -d "$program" | awk '/NEEDED/ {print $5}')
[ -n "$needed" ] || { echo "links.sh: no dynamic section in $program" >&2; exit 1; }
all=$(ldd "$program")
if echo "$needed $all" | grep -Eq 'libQt6(Gui|Widgets|OpenGL)'; then
    echo "links.sh: $program needs Qt Gui or Widgets:" >&2
    echo "$all" | grep -E 'libQt6' >&2
    exit 1
fi
echo "$needed" | grep -q 'libQt6Core' || { echo "links.sh: no Qt Core among $needed" >&2; exit 1; }
exit 0
