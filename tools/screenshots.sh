#!/bin/sh
# make screenshots: one picture of every window and page, taken on a virtual
# X display, at 100% and at 200% scale (the latter in a folder "200").
# Usage: tools/screenshots.sh BUILD_FOLDER OUTPUT_FOLDER
set -e
bin="$(cd "$1/bin" && pwd)"
mkdir -p "$2/200"
out="$(cd "$2" && pwd)"
shots() {
    if [ -n "$DISPLAY" ]; then
        env QT_QPA_PLATFORM=xcb "$@"
    else
        xvfb-run -a -s "-screen 0 2560x1600x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
    fi
}
shots "$bin/swp-shots" windows "$out"
shots env QT_SCALE_FACTOR=2 "$bin/swp-shots" windows "$out/200"
