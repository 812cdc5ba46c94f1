#!/bin/bash
# Figures, never pass/fail: one ansible-playbook run over SSH configuring two
# sites of ten swp-unit units each, the sites in parallel, beside one site
# alone; then the second, unchanged run. Units restart for 3 s after an IP
# change, as swp-unit's default; every run starts from factory units.
#
#   bench.sh SOURCE_DIR BUILD_DIR     (root: the sites are network namespaces)
set -u
src=$(readlink -f "$1")
build=$(readlink -f "${2:-build}")
[ "$(id -u)" = 0 ] || { echo "ansible bench: skipped: needs root (network namespaces)"; exit 0; }
for tool in /usr/sbin/sshd /usr/bin/ansible-playbook ssh-keygen; do
    [ -x "$(command -v "$tool")" ] || { echo "ansible bench: skipped: $tool is not installed"; exit 0; }
done

SITES_PREFIX="swpa$$"
SITES_WORK=$(mktemp -d)
SITES_BIN="$build/bin"
SITES_APPLY_DELAY=3000
SWP_UNIT="$build/bin/swp-unit"
chmod 700 "$SITES_WORK"
. "$src/tests/ansible/sites.sh"
trap 'sites_down; rm -rf "$SITES_WORK"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
sites_reap_stale
work=$SITES_WORK
password=bench-pw

sites_controller || exit 1
for n in 1 2; do
    sites_units_json "$work/site$n.json" "$password" "02:50:43:00:2$n" 10
    sites_add "$n" "$work/site$n.json" || exit 1
done

inventory() { # FILE SITES...
    local file=$1 n i
    shift
    {
        echo "sites:"
        echo "  hosts:"
        for n in "$@"; do
            echo "    site$n:"
            echo "      ansible_host: 10.201.$n.2"
            echo "      site_ssid: bench$n"
            echo "      site_units:"
            for i in $(seq 1 10); do
                printf '        - {unit: "02:50:43:00:2%d:%02X", ip: {dhcp: false, address: 192.168.1.%d, netmask: 255.255.255.0, gateway: 192.168.1.1}}\n' \
                    "$n" "$i" $((100 + i))
            done
        done
        echo "  vars:"
        echo "    ansible_user: root"
        echo "    ansible_python_interpreter: /usr/bin/python3"
        echo "    ansible_ssh_private_key_file: $work/ssh/id"
        echo "    ansible_remote_tmp: $work/s1/tmp"
        echo "    unit_password: $password"
        echo "    site_passphrase: bench-phrase"
        echo "    swp_discover_timeout: 2000"
        echo "    swp_jobs: 10"
    } >"$file"
}
inventory "$work/one.yml" 1
inventory "$work/two.yml" 1 2
sites_ansible_cfg "$src/ansible" 10

# Factory units again: the emulators start afresh, without their state.
restart_units() {
    local n pid
    for n in 1 2; do
        for pid in $(ip netns pids "$SITES_PREFIX-l$n"); do kill "$pid"; done
    done
    for n in 1 2; do
        while [ -n "$(ip netns pids "$SITES_PREFIX-l$n")" ]; do sleep 0.1; done
        : >"$work/s$n/units.log"
        ip netns exec "$SITES_PREFIX-l$n" "$SWP_UNIT" --config "$work/site$n.json" --interface unit1 \
            --apply-delay "$SITES_APPLY_DELAY" >"$work/s$n/units.log" 2>&1 &
        until grep -q listening "$work/s$n/units.log"; do sleep 0.1; done
    done
}

run() { # LABEL INVENTORY PLAYBOOK
    local t0 t1 out
    t0=$(date +%s.%N)
    ip netns exec "$SITES_PREFIX-ctl" env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 \
        ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 PYTHONDONTWRITEBYTECODE=1 \
        /usr/bin/ansible-playbook -i "$2" "$src/ansible/examples/$3" >"$work/run.out" 2>&1
    local rc=$?
    t1=$(date +%s.%N)
    out=$(grep -E '^site[0-9] +:' "$work/run.out" | sed -E 's/ +/ /g; s/ (skipped|rescued|ignored)=[0-9]+//g' | tr '\n' ';')
    last=$(echo "$t1 - $t0" | bc)
    printf '%-44s %6.1f s  (exit %d; %s)\n' "$1" "$last" "$rc" "$out"
}
ratio() { # LABEL BASE
    printf '%-44s %6.2f (target at most 1.3)\n' "$1" "$(echo "$last / $2" | bc -l)"
}

echo "Ansible over SSH, swp.units, 10 units per site (IP and WPA network per unit; 2 s discovery included):"
restart_units
run "plan.yml, one site" "$work/one.yml" plan.yml
one=$last
restart_units
run "plan.yml, two sites in parallel" "$work/two.yml" plan.yml
ratio "  two sites / one site" "$one"
run "plan.yml, two sites, second run (unchanged)" "$work/two.yml" plan.yml
restart_units
run "site.yml (a task per unit), one site" "$work/one.yml" site.yml
one=$last
restart_units
run "site.yml (a task per unit), two sites" "$work/two.yml" site.yml
ratio "  two sites / one site" "$one"
run "site.yml, two sites, second run (unchanged)" "$work/two.yml" site.yml
