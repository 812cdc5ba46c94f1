#!/bin/sh
# make run: opens the launcher. With no display it runs the program on a
# virtual X display, photographs the launcher and the first wizard page and
# says where the pictures are.
# Usage: tools/run.sh BUILD_FOLDER
set -e
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "$1/bin" && pwd)"
out="$(cd "$1" && pwd)/run"

# The quick installation guide is a folder named relative to the current
# folder, as on the installation media: run from the product folder.
cd "$bin"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    exec ./swp-wizard
fi

for tool in Xvfb xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "make run: $tool is missing (make deps installs it)" >&2; exit 1; }
done
mkdir -p "$out"
rm -f "$out"/*.png
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh "$here/run-headless.sh" "$bin" "$out"
echo "Screenshots of the program under a virtual display:"
ls -1 "$out"/*.png
