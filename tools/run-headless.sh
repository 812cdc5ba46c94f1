#!/bin/sh
# Runs inside xvfb-run for tools/run.sh: start the program, photograph the
# launcher, press its Setup Wizard button, photograph the first wizard page,
# accept the licence, pass the two cabling pictures, photograph the device
# list once the search is over; with a unit (mode "unit"), choose it, log in
# with the password the page offers and photograph the setup method page.
# Usage: run-headless.sh PROGRAM_FOLDER OUTPUT_FOLDER MODE SHOTS_PROGRAM
set -e
folder="$1"
out="$2"
mode="$3"
shots="$4"
title="$(sed -n 's/^AppTitle=//p' "$folder/swp-wizard.ini" | tr -d '\r' | head -n 1)"
[ -n "$title" ] || title=swp-wizard

QT_QPA_PLATFORM=xcb "$folder/swp-wizard" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

shot() { QT_QPA_PLATFORM=xcb "$shots" screen "$out/$1" >/dev/null; }

# The visible window with the program's title (up to 20 s).
find_window() {
    win=""
    i=0
    while [ -z "$win" ] && [ $i -lt 100 ]; do
        win="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1 || true)"
        [ -n "$win" ] || sleep 0.2
        i=$((i + 1))
    done
    [ -n "$win" ] || { echo "run: no window of the program appeared" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
}

# Clicks at x,y of the window found last.
click() {
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
    sleep "${3:-1}"
}

find_window
sleep 1
shot launcher.png

# The Setup Wizard button sits at 356,94 (197 x 32) in the launcher.
click $((356 + 98)) $((94 + 16)) 2
shot wizard-first-page.png

# Wizard pages sit at 0,105; their Next button at 492,288 (85 x 21).
find_window
next_x=$((492 + 42))
next_y=$((105 + 288 + 10))
# The licence's accept box: 24,224 in its group at 12,16.
click $((12 + 24 + 8)) $((105 + 16 + 224 + 8))
click $next_x $next_y
click $next_x $next_y
click $next_x $next_y 6
shot wizard-device-list.png
[ "$mode" = unit ] || exit 0

# The first row of the list (at 24,38 in its group at 12,16), Configure,
# then Login with the password the page shows.
click $((12 + 24 + 100)) $((105 + 16 + 38 + 30))
click $next_x $next_y 2
shot wizard-password.png
click $next_x $next_y 4
shot wizard-setup-method.png

# On through the wireless part of an access point, by hand: DHCP kept,
# Manual setup, the unit's network name, b/g/n, no security, Configure.
click $next_x $next_y 3
shot wizard-wireless-method.png
click $next_x $next_y 2
click $next_x $next_y
click $next_x $next_y
click $next_x $next_y 2
shot wizard-profile-confirm.png
click $next_x $next_y 8
shot wizard-success.png
