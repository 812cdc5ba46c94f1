#!/bin/sh
# The Debian package, for CTest (tests/package/CMakeLists.txt):
#
#   deb.sh build BUILD_DIR OUT_DIR
#       CPack builds the package from the install rules into OUT_DIR.
#   deb.sh lint OUT_DIR SWP_UNIT PACKAGING_DIR
#       lintian (no errors, no warnings), desktop-file-validate,
#       appstreamcli validate, the manual pages through man --warnings, and
#       the options in swp-unit's manual page against `swp-unit --help`.
#   deb.sh install OUT_DIR SWP_SHOTS
#       As root: installs the package with dpkg -i, starts /usr/bin/swp-wizard
#       as an unprivileged user under Xvfb in a network namespace of its own
#       until the launcher is painted (and ansible-doc finds the installed
#       Ansible collection), with a changed INI file beside the
#       program and the log switch in the user's state folder; then removes
#       and purges the package and checks that nothing of it is left. A trap
#       purges the package and deletes the namespace however the test ends.
#
# Exit status 77 is a skip (missing tools, not root, the package already
# installed on this machine); with CI=true a skip is a failure.
set -eu

fail() { echo "deb.sh: FAIL: $*" >&2; exit 1; }

skip() {
    if [ "${CI:-}" = true ]; then
        fail "cannot run under CI: $*"
    fi
    echo "deb.sh: SKIP: $*"
    exit 77
}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (make deps installs it)"
    done
}

the_deb() {
    set -- "$1"/swp-wizard_*.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "no single swp-wizard_*.deb in $(dirname "$1")"
    echo "$1"
}

build() {
    need cpack dpkg-shlibdeps
    rm -rf "$2"
    mkdir -p "$2"
    cd "$1"
    cpack -G DEB -B "$2" >"$2/cpack.log" 2>&1 || { cat "$2/cpack.log" >&2; fail "cpack"; }
    deb=$(the_deb "$2")
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
}

lint() {
    need lintian desktop-file-validate appstreamcli man dpkg-deb
    deb=$(the_deb "$1")
    unit=$2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT

    # Info tags are shown but pass; the README explains those that remain.
    lintian --fail-on error,warning --display-info "$deb" || fail "lintian"

    dpkg-deb -x "$deb" "$work/root"
    desktop-file-validate "$work/root/usr/share/applications/swp-wizard.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net --pedantic "$work"/root/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"

    for page in "$work"/root/usr/share/man/man1/*.1.gz; do
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/man.err" || fail "man $page"
        [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man --warnings: $page"; }
    done

    # Every option swp-unit knows is in its manual page, and the page lists
    # no option that swp-unit does not know.
    "$unit" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/help"
    zcat "$work/root/usr/share/man/man1/swp-unit.1.gz" | awk 'prev == ".TP" { print } { prev = $0 }' |
        grep -oE '\\-\\-[a-z](\\-|[a-z])*' | sed 's/\\-/-/g' | sort -u >"$work/man"
    diff -u "$work/help" "$work/man" || fail "swp-unit --help and its manual page list other options"
    echo "deb.sh: lint passed"
}

# ---------------------------------------------------------------- install

# dpkg's view of the package: empty when it is unknown or purged.
status() { dpkg-query -W -f='${Status}' swp-wizard 2>/dev/null | grep -v 'not-installed$' || true; }

cleanup() {
    rc=$?
    if [ -n "${ns:-}" ] && [ -e "/var/run/netns/$ns" ]; then
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
        ip netns del "$ns" 2>/dev/null || true
    fi
    if [ "${ours:-0}" = 1 ] && [ -n "$(status)" ]; then
        echo "deb.sh: purging the package after a failure" >&2
        dpkg --purge swp-wizard >/dev/null 2>&1 || true
    fi
    [ -z "${work:-}" ] || rm -rf "$work"
    exit "$rc"
}

# Runs under xvfb-run inside the namespace: the program as user nobody,
# until its launcher (titled by the INI beside the program) is painted.
inner() {
    work=$1
    shots=$2
    title=$3
    mkdir -m 700 "$work/shots-run"
    cp "$XAUTHORITY" "$work/xauth"
    chown 65534 "$work/xauth"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
        DISPLAY="$DISPLAY" XAUTHORITY="$work/xauth" QT_QPA_PLATFORM=xcb \
        /usr/bin/swp-wizard >"$work/program.out" 2>&1 &
    pid=$!
    win=""
    i=0
    while [ -z "$win" ] && [ $i -lt 150 ]; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/program.out" >&2; fail "the program ended early"; }
        win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1 || true)
        [ -n "$win" ] || sleep 0.2
        i=$((i + 1))
    done
    [ -n "$win" ] || { cat "$work/program.out" >&2; fail "no window titled \"$title\" appeared"; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
    i=0
    until XDG_RUNTIME_DIR="$work/shots-run" "$shots" painted "$X" "$Y" "$WIDTH" "$HEIGHT"; do
        i=$((i + 1))
        [ $i -lt 50 ] || fail "the launcher was never painted"
        sleep 0.2
    done
    echo "deb.sh: the launcher is painted (${WIDTH}x$HEIGHT)"
    kill "$pid"
    wait "$pid" || true
}

install() {
    deb=$(the_deb "$1")
    shots=$2
    [ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
    need dpkg dpkg-deb ip xvfb-run xdotool setpriv
    [ -z "$(status)" ] || skip "swp-wizard is installed on this machine ($(status)); the test leaves it alone"
    # Namespaces of runs that were killed outright (no trap ran): their
    # owner process is gone.
    for old in $(ip netns list 2>/dev/null | awk '{print $1}' | grep '^swpdeb[0-9]*$' || true); do
        [ -d "/proc/${old#swpdeb}" ] || ip netns del "$old" 2>/dev/null || true
    done
    work=$(mktemp -d)
    chmod 755 "$work"
    ns="swpdeb$$"
    trap cleanup EXIT
    trap 'exit 130' INT TERM

    # Every path of the package, and which of its folders existed before.
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\./#/#; s#/$##' | grep -v '^$' >"$work/paths"
    : >"$work/before"
    while read -r p; do
        [ ! -d "$p" ] || echo "$p" >>"$work/before"
    done <"$work/paths"
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null >"$work/conffiles" || : >"$work/conffiles"

    ours=1
    dpkg -i "$deb" || fail "dpkg -i"
    [ "$(readlink -f /usr/bin/swp-wizard)" = /usr/lib/swp-wizard/swp-wizard ] ||
        fail "/usr/bin/swp-wizard does not lead to /usr/lib/swp-wizard/swp-wizard"
    # The program opens its print module on the first Print: it sits beside
    # the program, and the package's dependencies bring what it links.
    module=/usr/lib/swp-wizard/modules/swp-print.so
    [ -f "$module" ] || fail "no print module $module"
    missing=$(ldd "$module" | grep 'not found' || true)
    [ -z "$missing" ] || fail "the print module lacks libraries: $missing"
    # The dissector sits where the installed tshark loads Lua plugins from.
    if command -v tshark >/dev/null; then
        WIRESHARK_CONFIG_DIR="$work/wireshark" tshark -G plugins 2>/dev/null | grep -q 'swp\.lua' ||
            fail "tshark does not load the installed dissector"
    fi

    # The Ansible collection sits where Ansible looks for system-wide
    # collections: installing the package is all a controller needs.
    if [ -x /usr/bin/ansible-doc ]; then
        collection=/usr/share/ansible/collections/ansible_collections/swp/units
        [ -f "$collection/MANIFEST.json" ] || fail "no Ansible collection in $collection"
        for m in units_info unit plan; do
            env -i PATH=/usr/bin:/bin HOME="$work/ansible-home" PYTHONDONTWRITEBYTECODE=1 \
                /usr/bin/ansible-doc -t module "swp.units.$m" >/dev/null ||
                fail "ansible-doc does not find swp.units.$m in the installed collection"
        done
    fi

    # The INI beside the program names the window; the log switch sits in
    # the state folder of a user who cannot write the program's folder.
    title="Installed Wizard Check"
    sed -i "s/^AppTitle=.*/AppTitle=$title/" /usr/lib/swp-wizard/swp-wizard.ini
    state="$work/home/.local/state/swp-wizard"
    mkdir -p "$state" "$work/run"
    : >"$state/swp-wizard.Log"
    chmod 700 "$work/run"
    chown -R 65534:65534 "$work/home" "$work/run"

    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip netns exec "$ns" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        sh "$0" inner "$work" "$shots" "$title" || fail "the installed program"

    grep -q '== START LOG ==' "$state/swp-wizard.Log" || fail "no log in the state folder"
    ! ls /usr/lib/swp-wizard/*.Log >/dev/null 2>&1 || fail "a log beside the program"

    dpkg -r swp-wizard || fail "dpkg -r"
    [ "$(status)" = "deinstall ok config-files" ] || fail "after dpkg -r: $(status)"
    while read -r p; do
        if grep -qxF "$p" "$work/conffiles"; then
            [ -e "$p" ] || fail "dpkg -r removed the configuration file $p"
        elif [ ! -d "$p" ] && { [ -e "$p" ] || [ -L "$p" ]; }; then
            fail "left after dpkg -r: $p"
        fi
    done <"$work/paths"

    dpkg --purge swp-wizard || fail "dpkg --purge"
    ours=0
    [ -z "$(status)" ] || fail "after dpkg --purge: $(status)"
    while read -r p; do
        if [ -e "$p" ] || [ -L "$p" ]; then
            [ -d "$p" ] && grep -qxF "$p" "$work/before" || fail "left after dpkg --purge: $p"
        fi
    done <"$work/paths"
    echo "deb.sh: install, start, remove and purge passed"
}

cmd=$1
shift
case $cmd in
    build) build "$@" ;;
    lint) lint "$@" ;;
    install) install "$@" ;;
    inner) inner "$@" ;;
    *) fail "unknown command $cmd" ;;
esac
