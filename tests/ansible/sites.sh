# Sites for the Ansible tests, sourced by e2e.sh and bench.sh: a controller
# namespace and, per site, the site's machine and the site's LAN of units,
# all in network namespaces made here and removed by sites_down (the caller
# traps EXIT, INT and TERM). Nothing touches the machine's own interfaces.
#
#   $SITES_PREFIX-ctl                 $SITES_PREFIX-sN (site machine)        $SITES_PREFIX-lN (units)
#   sN 10.201.N.1/24  <-- veth -->    wan0 10.201.N.2/24, sshd on it only
#                                     eth0 192.168.0.10/24  <-- veth -->     unit1 192.168.1.254/24
#                                                                            swp-unit --config (the units)
#
# The units sit in another subnet than the site machine, as factory-fresh
# units do; on-link routes let replies through. sshd listens on the
# controller's side only, so the units' LAN cannot reach it.
#
# Needs: SITES_PREFIX, SITES_WORK (a private folder), SWP_UNIT (the emulator).

sites_q() { "$@" >/dev/null 2>&1; }

# Namespaces of earlier runs that were killed outright (no trap ran).
sites_reap_stale() {
    local ns owner pid
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
        case $ns in swpa[0-9]*-*) ;; *) continue ;; esac
        owner=${ns#swpa}
        owner=${owner%%-*}
        [ -d "/proc/$owner" ] && continue
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
    return 0
}

sites_down() {
    local ns pid
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$SITES_PREFIX-" || true); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null; done
    done
    for _ in $(seq 30); do
        local left=""
        for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$SITES_PREFIX-" || true); do
            left=$left$(ip netns pids "$ns" 2>/dev/null)
        done
        [ -z "$left" ] && break
        sleep 0.1
    done
    for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$SITES_PREFIX-" || true); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
    return 0
}

sites_sysctls() {
    ip netns exec "$1" sh -c '
        for c in all default; do
            echo 0 > /proc/sys/net/ipv4/conf/$c/rp_filter
            echo 1 > /proc/sys/net/ipv6/conf/$c/disable_ipv6 2>/dev/null
        done
        exit 0'
}

# The controller namespace and the client key it logs in with.
sites_controller() {
    local ctl="$SITES_PREFIX-ctl"
    ip netns add "$ctl" && ip -n "$ctl" link set lo up && sites_sysctls "$ctl" || return 1
    mkdir -p "$SITES_WORK/ssh" && chmod 700 "$SITES_WORK/ssh"
    ssh-keygen -q -t ed25519 -N '' -C swp-ansible-test -f "$SITES_WORK/ssh/id" || return 1
    cp "$SITES_WORK/ssh/id.pub" "$SITES_WORK/ssh/authorized_keys"
    : >"$SITES_WORK/ssh/known_hosts"
}

# sites_add N UNITS_JSON: site N with the units of UNITS_JSON (swp-unit --config).
sites_add() {
    local n=$1 config=$2 ctl="$SITES_PREFIX-ctl" site="$SITES_PREFIX-s$1" lan="$SITES_PREFIX-l$1"
    local dir="$SITES_WORK/s$n" wan="10.201.$n.2"
    mkdir -p "$dir/tmp" && chmod 700 "$dir"
    {
        ip netns add "$site" && ip netns add "$lan" &&
        sites_sysctls "$site" && sites_sysctls "$lan" &&
        ip -n "$site" link set lo up && ip -n "$lan" link set lo up &&
        ip -n "$ctl" link add "s$n" type veth peer name wan0 netns "$site" &&
        ip -n "$ctl" addr add "10.201.$n.1/24" dev "s$n" && ip -n "$ctl" link set "s$n" up &&
        ip -n "$site" addr add "$wan/24" dev wan0 && ip -n "$site" link set wan0 up &&
        ip -n "$site" link add eth0 type veth peer name unit1 netns "$lan" &&
        ip -n "$site" addr add 192.168.0.10/24 dev eth0 && ip -n "$site" link set eth0 up &&
        ip -n "$site" route add 192.168.1.0/24 dev eth0 &&
        ip -n "$lan" addr add 192.168.1.254/24 dev unit1 && ip -n "$lan" link set unit1 up &&
        ip -n "$lan" route add 192.168.0.0/24 dev unit1
    } || { echo "sites.sh: building site $n failed" >&2; return 1; }

    # The site machine's sshd: its own host key, the test's client key, the
    # built swp-ctl on the session's PATH as the package would put it there.
    ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" || return 1
    echo "$wan $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$SITES_WORK/ssh/known_hosts"
    cat >"$dir/sshd_config" <<EOF
ListenAddress $wan
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $SITES_WORK/ssh/authorized_keys
StrictModes no
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
Subsystem sftp internal-sftp
SetEnv PATH=$SITES_BIN:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
EOF
    # sshd needs its privilege separation folder; a private /run in this
    # process's own mount namespace gives it one without touching the host.
    ip netns exec "$site" unshare -m --propagation private sh -c \
        'mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd && exec /usr/sbin/sshd -D -e -f "$0"' \
        "$dir/sshd_config" >"$dir/sshd.log" 2>&1 &
    ip netns exec "$lan" "$SWP_UNIT" --config "$config" --interface unit1 --apply-delay "${SITES_APPLY_DELAY:-300}" \
        >"$dir/units.log" 2>&1 &
    local i
    for i in $(seq 100); do
        if grep -q listening "$dir/units.log" 2>/dev/null &&
            ip netns exec "$ctl" bash -c "exec 3<>/dev/tcp/$wan/22" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "sites.sh: site $n did not come up" >&2
    cat "$dir/sshd.log" "$dir/units.log" >&2
    return 1
}

# sites_ansible_cfg COLLECTIONS FORKS [INVENTORY]: $SITES_WORK/ansible.cfg for
# the controller: the collection from COLLECTIONS, SSH with the sites' own key
# and host keys only (no user config, no shared connections), and a private
# HOME.
sites_ansible_cfg() {
    {
        echo "[defaults]"
        [ -n "${3:-}" ] && echo "inventory = $3"
        echo "collections_paths = $1"
        echo "local_tmp = $SITES_WORK/local-tmp"
        echo "retry_files_enabled = False"
        echo "host_key_checking = True"
        echo "forks = $2"
        echo "[ssh_connection]"
        echo "pipelining = True"
        echo "ssh_args = -F /dev/null -o ControlMaster=no -o UserKnownHostsFile=$SITES_WORK/ssh/known_hosts" \
            "-o StrictHostKeyChecking=yes -o ConnectTimeout=5 -o IdentitiesOnly=yes"
    } >"$SITES_WORK/ansible.cfg"
    mkdir -p "$SITES_WORK/home"
}

# sites_units_json FILE PASSWORD MAC_PREFIX COUNT [WRONG_INDEX WRONG_PASSWORD]
sites_units_json() {
    local file=$1 pw=$2 prefix=$3 count=$4 wrong=${5:-0} wrongpw=${6:-} i p
    {
        echo '{"units": ['
        for i in $(seq 1 "$count"); do
            p=$pw
            [ "$i" = "$wrong" ] && p=$wrongpw
            printf '{"mac": "%s:%02X", "name": "unit-%s-%d", "password": "%s"}' "$prefix" "$i" "${prefix##*:}" "$i" "$p"
            [ "$i" -lt "$count" ] && echo ,
        done
        echo ']}'
    } >"$file"
}
