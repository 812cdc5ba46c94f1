#!/bin/sh
# make screenshots: one picture of every window and page, taken on a virtual
# X display. Usage: tools/screenshots.sh BUILD_FOLDER OUTPUT_FOLDER
set -e
bin="$(cd "$1/bin" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
if [ -n "$DISPLAY" ]; then
    QT_QPA_PLATFORM=xcb "$bin/swp-shots" windows "$out"
else
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$bin/swp-shots" windows "$out"
fi
