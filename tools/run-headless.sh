#!/bin/sh
# Runs inside xvfb-run for tools/run.sh: start the program, photograph the
# launcher, press its Setup Wizard button, photograph the first wizard page,
# end the program.
# Usage: run-headless.sh BIN_FOLDER OUTPUT_FOLDER
set -e
bin="$1"
out="$2"
title="$(sed -n 's/^AppTitle=//p' "$bin/swp-wizard.ini" | tr -d '\r' | head -n 1)"
[ -n "$title" ] || title=swp-wizard

QT_QPA_PLATFORM=xcb "$bin/swp-wizard" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# Wait for the launcher window (up to 20 s).
win=""
i=0
while [ -z "$win" ] && [ $i -lt 100 ]; do
    win="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$win" ] || sleep 0.2
    i=$((i + 1))
done
[ -n "$win" ] || { echo "run: the launcher did not appear" >&2; exit 1; }
sleep 1
QT_QPA_PLATFORM=xcb "$bin/swp-shots" screen "$out/launcher.png" >/dev/null

# The Setup Wizard button sits at 356,94 (197 x 32) in the launcher.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 356 + 98)) $((Y + 94 + 16)) click 1
sleep 2
QT_QPA_PLATFORM=xcb "$bin/swp-shots" screen "$out/wizard-first-page.png" >/dev/null
