#!/bin/bash
# The collection end to end: ansible-playbook in a controller namespace
# configures the units of two sites over SSH (a real sshd per site machine,
# key authentication made here), each site a LAN of swp-unit units:
#
#   site 1: three units; site 2: two units, one of which has another password
#
#   1. the example playbook sets every unit; the one with the wrong password
#      fails its loop item (login refused, rc 4) and nothing else does
#   2. a second run changes nothing
#   3. --check --diff -vvv with a new network name: changes reported, no
#      setting in the units' logs, before/after shown, no secret anywhere
#   4. units_info with details lists 3 and 2 units, the wrong password as an error
#   5. the plan module with --diff: a plan per site, the units hold the new
#      name, the wrong password fails that unit only
#   6. a site machine without swp-ctl: a failure that names the package;
#      update_secret=always with nothing readable changed: the key is sent,
#      a change on every run (one wireless setting each)
#   7. site 2's machine down: its host is unreachable, site 1 completes
#
#   e2e.sh SOURCE_DIR SWP_CTL SWP_UNIT
#
# Exit status 77 is a skip (not root, a tool missing); with CI=true a skip is
# a failure.
set -u

src=$(readlink -f "$1")
ctl_bin=$(readlink -f "$2")
SWP_UNIT=$(readlink -f "$3")

fail() { echo "e2e.sh: FAIL: $*" >&2; exit 1; }
skip() {
    [ "${CI:-}" = true ] && fail "cannot run under CI: $*"
    echo "e2e.sh: SKIP: $*"
    exit 77
}

[ "$(id -u)" = 0 ] || skip "the sites are network namespaces (needs root)"
for tool in ip ssh ssh-keygen /usr/sbin/sshd /usr/bin/ansible-playbook unshare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (make deps installs it)"
done

SITES_PREFIX="swpa$$"
SITES_WORK=$(mktemp -d)
SITES_BIN=$(dirname "$ctl_bin")
chmod 700 "$SITES_WORK"
. "$src/tests/ansible/sites.sh"
# SWP_ANSIBLE_KEEP=DIR keeps the playbooks' output and the units' logs there.
keep() {
    [ -n "${SWP_ANSIBLE_KEEP:-}" ] || return 0
    mkdir -p "$SWP_ANSIBLE_KEEP" && cp "$SITES_WORK"/*.out "$SITES_WORK"/s*/*.log "$SWP_ANSIBLE_KEEP"/ 2>/dev/null
    cp "$SITES_WORK/s1/units.log" "$SWP_ANSIBLE_KEEP/units1.log"; cp "$SITES_WORK/s2/units.log" "$SWP_ANSIBLE_KEEP/units2.log"
}
trap 'keep; sites_down; rm -rf "$SITES_WORK"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
sites_reap_stale

password='Pw-e2e-41x'
wrongpw='Other-pw-9q'
phrase='Phrase-e2e-77z'
work=$SITES_WORK

sites_controller || fail "controller namespace"
sites_units_json "$work/site1.json" "$password" 02:50:43:00:11 3
sites_units_json "$work/site2.json" "$password" 02:50:43:00:12 2 2 "$wrongpw"
sites_add 1 "$work/site1.json" || fail "site 1"
sites_add 2 "$work/site2.json" || fail "site 2"

# The units' LAN cannot reach the site machine's sshd.
if ip netns exec "$SITES_PREFIX-l1" timeout 5 bash -c 'exec 3<>/dev/tcp/192.168.0.10/22' 2>/dev/null; then
    fail "sshd answers on the units' LAN"
fi

unit_entry() { # MAC HOST_OCTET
    printf '        - unit: "%s"\n          ip: {dhcp: false, address: 192.168.1.%s, netmask: 255.255.255.0, gateway: 192.168.1.1}\n' "$1" "$2"
}
cat >"$work/inventory.yml" <<EOF
sites:
  hosts:
    site1:
      ansible_host: 10.201.1.2
      site_ssid: north
      site_units:
$(unit_entry 02:50:43:00:11:01 101)
$(unit_entry 02:50:43:00:11:02 102)
$(unit_entry 02:50:43:00:11:03 103)
    site2:
      ansible_host: 10.201.2.2
      site_ssid: south
      ansible_remote_tmp: $work/s2/tmp
      site_units:
$(unit_entry 02:50:43:00:12:01 111)
$(unit_entry 02:50:43:00:12:02 112)
  vars:
    ansible_user: root
    ansible_python_interpreter: /usr/bin/python3
    ansible_ssh_private_key_file: $work/ssh/id
    ansible_remote_tmp: $work/s1/tmp
    unit_password: $password
    site_passphrase: $phrase
    swp_discover_timeout: 1000
    swp_jobs: 3
EOF
sites_ansible_cfg "$src/ansible" 5 "$work/inventory.yml"

# playbook NAME ARGS...: ansible-playbook in the controller namespace;
# output in $work/NAME.out, status in $work/NAME.rc.
playbook() {
    local name=$1
    shift
    ip netns exec "$SITES_PREFIX-ctl" env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 \
        ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 PYTHONDONTWRITEBYTECODE=1 \
        /usr/bin/ansible-playbook "$@" >"$work/$name.out" 2>&1 &
    # Waiting with `wait` lets a signal's trap run at once; sites_down then
    # ends ansible-playbook with everything else in the namespaces.
    wait $!
    echo $? >"$work/$name.rc"
    echo "e2e.sh: $name: ansible-playbook $* -> exit $(cat "$work/$name.rc")"
}
show_out() { echo "----- $1"; cat "$work/$1.out"; echo "-----"; }
# recap NAME HOST: the PLAY RECAP line of HOST
recap() { grep -E "^$2 +:" "$work/$1.out" | tail -n 1; }
expect_recap() { # NAME HOST FIELD=VALUE...
    local name=$1 host=$2 line kv
    shift 2
    line=$(recap "$name" "$host")
    for kv in "$@"; do
        echo "$line" | grep -qE "(^| )$kv( |$)" || { show_out "$name"; fail "$name: $host: want $kv in \"$line\""; }
    done
}
no_secret() { # NAME
    local s
    for s in "$password" "$wrongpw" "$phrase"; do
        ! grep -qF -- "$s" "$work/$1.out" || { show_out "$1"; fail "$1: a secret is in the output"; }
    done
}
# Setting requests that reached any unit, taken or not: the emulators' logs.
settings() { cat "$work/s1/units.log" "$work/s2/units.log" | grep -cE ' <- .*OP_[A-Z_]*SET_CONFIG'; }
# Settings one unit took (every unit of a site hears a broadcast request).
unit_settings() { grep -cE "\\[$1\\] <- .*OP_[A-Z_]*SET_CONFIG" "$work/s1/units.log" "$work/s2/units.log" | awk -F: '{ n += $NF } END { print n }'; }
# A unit's state read by swp-ctl on its site machine (not through Ansible).
unit_state() { # SITE MAC
    ip netns exec "$SITES_PREFIX-s$1" env SWP_PASSWORD="$password" "$ctl_bin" show "$2" --json --timeout 1000
}

# 1. Every unit; the wrong password fails its item only.
playbook first "$src/ansible/examples/site.yml"
[ "$(cat "$work/first.rc")" = 2 ] || { show_out first; fail "first run: want exit 2 (a host failed)"; }
expect_recap first site1 ok=1 changed=1 failed=0
expect_recap first site2 failed=1
grep -q 'failed: \[site2\] (item=02:50:43:00:12:02)' "$work/first.out" || { show_out first; fail "the wrong password's item did not fail"; }
grep -A3 'failed: \[site2\] (item=02:50:43:00:12:02)' "$work/first.out" | grep -q '"rc": 4' ||
    { show_out first; fail "the wrong password's item: want rc 4 (login refused)"; }
[ "$(grep -c '^changed: \[site' "$work/first.out")" = 4 ] || { show_out first; fail "want 4 changed items"; }
no_secret first
for m in 11:01 11:02 11:03 12:01; do
    site=${m%%:*}; site=${site#1}
    state=$(unit_state "$site" "02:50:43:00:$m") || fail "show 02:50:43:00:$m"
    echo "$state" | grep -q '"ssid": "'"$([ "$site" = 1 ] && echo north || echo south)"'"' ||
        fail "02:50:43:00:$m does not hold its site's network: $state"
    echo "$state" | grep -q '"address": "192.168.1.1[01]' || fail "02:50:43:00:$m has no planned address: $state"
done

# 2. Nothing changes the second time.
playbook second "$src/ansible/examples/site.yml"
expect_recap second site1 ok=1 changed=0 failed=0
expect_recap second site2 changed=0 failed=1
[ "$(grep -c '^ok: \[site.\] => (item=' "$work/second.out")" = 4 ] || { show_out second; fail "want 4 unchanged items"; }
no_secret second

# 3. Check mode sends nothing; the diff shows no secret.
before=$(settings)
playbook check "$src/ansible/examples/site.yml" --check --diff -vvv -e site_ssid=renamed
expect_recap check site1 changed=1 failed=0
expect_recap check site2 failed=1
grep -q '^changed: \[site2\] => (item=02:50:43:00:12:01)' "$work/check.out" || { show_out check; fail "check: site 2's first unit"; }
[ "$(settings)" = "$before" ] || fail "--check sent settings to the units"
grep -q '^-  *"ssid": "north"' "$work/check.out" && grep -q '^+  *"ssid": "renamed"' "$work/check.out" ||
    { show_out check; fail "--diff shows no before/after of the network name"; }
no_secret check

# 4. What each site holds.
playbook report "$src/ansible/examples/report.yml" -v
expect_recap report site1 failed=0
expect_recap report site2 failed=0
[ "$(grep -c 'unit-11-[0-9]: north' "$work/report.out")" -ge 3 ] || { show_out report; fail "site 1 lists no 3 units"; }
grep -q '02:50:43:00:12:01 unit-12-1: south' "$work/report.out" || { show_out report; fail "site 2's first unit"; }
grep -q '02:50:43:00:12:02 unit-12-2: .*refused' "$work/report.out" || { show_out report; fail "site 2's second unit: no error"; }
no_secret report

# 5. A plan per site (for real, with --diff); only the wrong password fails.
before=$(settings)
playbook plan "$src/ansible/examples/plan.yml" --diff -e site_ssid=planned
expect_recap plan site1 changed=1 failed=0
expect_recap plan site2 failed=1
grep -q '1 of 2 units failed: 02:50:43:00:12:02' "$work/plan.out" || { show_out plan; fail "the plan's failure names no unit"; }
unit_state 2 02:50:43:00:12:01 | grep -q '"ssid": "planned"' || fail "the plan did not reach site 2's first unit"
[ "$(settings)" -gt "$before" ] || fail "the plan sent nothing"
grep -q '02:50:43:00:11:03 (unit-11-3): changed wireless: wireless ssid "planned" security wpa-psk' "$work/plan.out" ||
    { show_out plan; fail "the plan's diff names no change"; }
no_secret plan

# 6. A site's machine without swp-ctl fails clearly, naming the package.
cat >"$work/missing.yml" <<EOF
- name: A site machine without swp-ctl
  hosts: site1
  gather_facts: false
  environment:
    PATH: /usr/bin:/bin
  tasks:
    - name: List the units
      swp.units.units_info:
EOF
playbook missing "$work/missing.yml"
expect_recap missing site1 failed=1
grep -q 'swp-ctl was not found on this host: install the Debian package swp-wizard' "$work/missing.out" ||
    { show_out missing; fail "a missing swp-ctl does not name the package"; }

# A value the pages refuse is refused before anything is sent, with their reason.
before=$(settings)
cat >"$work/refused.yml" <<EOF
- name: A refused value
  hosts: site1
  gather_facts: false
  module_defaults:
    group/swp.units.all:
      password: "{{ unit_password }}"
      discover_timeout: 1000
  tasks:
    - name: One unit, a netmask with a hole
      swp.units.unit:
        unit: "02:50:43:00:11:01"
        ip: {dhcp: false, address: 192.168.1.101, netmask: 255.0.255.0}
EOF
playbook refused "$work/refused.yml"
expect_recap refused site1 failed=1
grep -q '"msg": "[^"]*The Subnet Mask entered is invalid.", "rc": 2' "$work/refused.out" ||
    grep -q '"rc": 2.*The Subnet Mask entered is invalid' "$work/refused.out" ||
    { show_out refused; fail "a refused value: want the page's reason and rc 2"; }
! grep -o '"msg": "[^"]*"' "$work/refused.out" | grep -q 'plan-[0-9]*\.json' ||
    { show_out refused; fail "the message names the module's plan file"; }
[ "$(settings)" = "$before" ] || fail "a refused value was sent"

# update_secret=always sends the key although nothing readable differs, and
# so reports a change on every run.
cat >"$work/always.yml" <<EOF
- name: A key sent although nothing readable differs
  hosts: site1
  gather_facts: false
  tasks:
    - name: One unit, its key always
      swp.units.unit:
        unit: "02:50:43:00:11:01"
        password: "{{ unit_password }}"
        update_secret: always
        wireless: {ssid: planned, security: wpa-psk, passphrase: "{{ site_passphrase }}"}
EOF
for run in 1 2; do
    before=$(unit_settings 02:50:43:00:11:01)
    playbook always "$work/always.yml"
    expect_recap always site1 changed=1 failed=0
    after=$(unit_settings 02:50:43:00:11:01)
    [ "$after" = $((before + 1)) ] ||
        { show_out always; fail "update_secret=always, run $run: want one wireless setting sent, the unit took $((after - before))"; }
done
no_secret always

# 7. Site 2's machine is down: its host fails, site 1 completes.
ip -n "$SITES_PREFIX-s2" link set wan0 down
playbook down "$src/ansible/examples/site.yml" -e site_ssid=planned
expect_recap down site1 ok=1 failed=0 unreachable=0
expect_recap down site2 unreachable=1
no_secret down

echo "e2e.sh: passed"
