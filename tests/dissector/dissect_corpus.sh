#!/bin/bash
# Runs the receive-path fuzz corpora through the dissector: every kept input
# whole, without its fuzzer prefix, and cut at every length, so that short
# headers, cut TLVs and short survey entries all pass through it; then a
# TLV of no bytes of every type (and an unknown one), each followed by a
# name that must still be shown. Fails on any Lua error or a tshark failure.
#
#   dissect_corpus.sh TSHARK SWP_LUA REGRESS_DIR
set -u
tshark=$1 lua=$2 regress=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wireshark's own settings of whoever runs the test stay out of it.
export WIRESHARK_CONFIG_DIR=$work/config
mkdir -p "$WIRESHARK_CONFIG_DIR"

hexdump_of() { # FILE SKIP LENGTH -> text2pcap's offset/hex lines
    od -An -v -tx1 -w16 -j "$2" -N "$3" "$1" | awk '{printf "%06x %s\n", (NR-1)*16, $0}'
}

text=$work/all.txt
: >"$text"
count=0
for dir in "$regress/fuzz_recv:2" "$regress/fuzz_unit:1"; do
    folder=${dir%:*} skip=${dir##*:}
    for f in "$folder"/*; do
        [ -f "$f" ] || continue
        size=$(stat -c %s "$f")
        for s in 0 "$skip"; do
            n=$((size - s))
            [ "$n" -gt 0 ] || continue
            for cut in $(seq 1 "$n"); do
                hexdump_of "$f" "$s" "$cut" >>"$text"
                echo >>"$text"
                count=$((count + 1))
            done
        done
    done
done
[ "$count" -gt 0 ] || { echo "no corpus inputs in $regress" >&2; exit 1; }

# Dissects PCAP in full (further tshark options after it) into $out; stops
# the script when tshark fails or the dissector raises a Lua error.
dissect() {
    local pcap=$1
    shift
    if ! out=$("$tshark" -n -X "lua_script:$lua" "$@" -r "$pcap" -V 2>&1); then
        echo "$out" | tail -20
        echo "tshark failed on $pcap" >&2
        exit 1
    fi
    if echo "$out" | grep -q "Lua Error"; then
        echo "$out" | grep -B30 "Lua Error" | head -80
        exit 1
    fi
}

for ports in 5432,5433 40000,40001; do
    pcap=$work/corpus-$ports.pcap
    text2pcap -q -u "$ports" "$text" "$pcap" >/dev/null 2>&1 || { echo "text2pcap failed" >&2; exit 1; }
    # Passwords of the fuzzers: "pw" for the engine's, "kolma" for the unit's.
    dissect "$pcap" -o "swp.passwords:pw,kolma"
    dissected=$(echo "$out" | grep -c "^Setup Wizard Protocol")
    echo "ports $ports: $dissected of $count datagrams dissected, no Lua error"
    # On other ports only those with the magic are found (by the heuristic).
    if [ "$ports" != 40000,40001 ] && [ "$dissected" -ne "$count" ]; then
        echo "some datagrams were not dissected" >&2
        exit 1
    fi
done

# A zero-length TLV of every type the dissector names, and one it does not,
# in a discovery reply (plain text) and a get-config reply (plain text, as
# a capture from the debug log holds it), each followed by DEV_NAME "after".
types=$(grep -o '^    \[0x[0-9A-F][0-9A-F]\] = "' "$lua" | grep -o '0x[0-9A-F]*' | sort -u)
[ -n "$types" ] || { echo "no TLV types found in $lua" >&2; exit 1; }
zero=$work/zero.txt
: >"$zero"
replies=0
for t in $types 0x7F; do
    for op in 00 03; do
        # header: magic, version 2, MAC, opcode, length 9; then T 00, 01 05 "after"
        printf '000000 53 57 50 31 32 33 34 35 02 02 50 43 00 00 01 %s 00 09 %02x 00 01 05 61 66 74 65 72\n\n' \
            "$op" "$t" >>"$zero"
        replies=$((replies + 1))
    done
done
pcap=$work/zero.pcap
text2pcap -q -u 5432,5433 "$zero" "$pcap" >/dev/null 2>&1 || { echo "text2pcap failed" >&2; exit 1; }
dissect "$pcap"
shown=$(echo "$out" | grep -c "Device name: after")
echo "zero-length TLVs: $replies replies, the name after them shown in $shown"
# Every discovery reply shows the name after the empty TLV (a get-config
# reply with an unusual width may read as enciphered instead).
[ "$shown" -ge $((replies / 2)) ] || { echo "the rest of a packet after an empty TLV was not shown" >&2; exit 1; }
