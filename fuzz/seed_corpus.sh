#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target: usage: seed_corpus.sh KVT_RLB OUT_DIR [SEEDS]
#
# KVT_RLB is a built kvt_rlb program; SEEDS, when given, the built fuzz_seeds program, which
# writes the libraries at the size limits. The seeds start from the demo installation it writes
# (its library with the drivers cut to their headers, so that the seeds stay small, its
# machine file and its TESSEL.INI) and add the variants each target should see from the
# start: old-style libraries, drivers with embedded settings, named and preloaded resources,
# every record that "kvt_rlb show" decodes. OUT_DIR/TARGET is emptied and filled anew.
set -euo pipefail

rlb=$1
out=$2
limits=${3:-}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for t in reslib restrctd update machine show ini change devices; do
  rm -rf "${out:?}/$t"
  mkdir -p "$out/$t"
done

# Little-endian 16-bit words as bytes.
le16() {
  local v
  for v in "$@"; do printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"; done
}
q() { "$rlb" "$@" >/dev/null; }

"$rlb" demo "$work/demo" >/dev/null
demo=$work/demo/KVT.RLB

# ---- show: TYPE (four bytes), ID (two bytes), the record ----
record() {  # record TYPE ID DATAFILE NAME
  { printf '%-4s' "$1"; le16 "$2"; cat "$3"; } >"$out/show/$4"
}
"$rlb" list "$demo" | tail -n +2 | while read -r type id _; do
  "$rlb" extract "$demo" "$type" "$id" -o "$work/res"
  record "$type" "$id" "$work/res" "demo-$type-$id"
done
# Short and odd-sized records are decoded as far as they go.
head -c 10 "$work/demo/KVT.RLB" >"$work/short"
record CARD 1 "$work/short" short-CARD-1
record DCFG 15 "$work/short" short-DCFG-15
printf 'abc' >"$work/short"
record CCIO 20 "$work/short" short-CCIO-20
record DTBL 1 "$work/short" short-DTBL-1

# ---- libraries: the demo with its drivers cut to their first 128 bytes ----
small=$work/small.rlb
cp "$demo" "$small"
for id in 3 5 10 15 20 50; do
  "$rlb" extract "$demo" DRVR $id -o "$work/drvr"
  head -c 128 "$work/drvr" >"$work/drvr$id"
  q replace "$small" DRVR $id "$work/drvr$id"
done

empty=$work/empty.rlb
q create "$empty"

# Named, preloaded and empty resources, and a type of three characters.
named=$work/named.rlb
q create "$named"
printf 'one' >"$work/one"
: >"$work/none"
q add "$named" ABC 7 "$work/one" --name "seven"
q add "$named" ABC -3 "$work/none" --preload
q add "$named" LONG 1 "$work/one" --name "$(printf 'n%.0s' {1..64})" --preload
q add "$named" LONG 2 "$work/one"

# Old-style: no VERS, XTBL resources to renumber, an old RB-6 driver holding its settings in a
# table behind three words 0xEFAC, an old RBX driver with its patch area and a drive table,
# a stacker table.
old=$work/old.rlb
cp "$small" "$old"
q delete "$old" VERS 1
for id in 3 10 20; do q delete "$old" DCFG $id; done
{
  head -c 64 "$work/drvr3"
  le16 0xEFAC 0xEFAC 0xEFAC
  for i in $(seq 3 120); do le16 $((i == 23 ? 0x300 : i == 46 ? 1 : i == 92 ? 5 : i == 115 ? 2 : 0)); done
} >"$work/rb6"
q replace "$old" DRVR 3 "$work/rb6"
{
  head -c 64 "$work/drvr10"
  printf 'IOPATCHAREA\0'
  le16 0x300 0 0 3 0
} >"$work/rbx"
q replace "$old" DRVR 10 "$work/rbx"
head -c 256 /dev/zero | tr '\0' '\7' >"$work/stak"
q add "$old" STAK 1 "$work/stak"

# An old library whose CARD and one XTBL are preloaded.
preload=$work/preload.rlb
cp "$small" "$preload"
"$rlb" extract "$small" CARD 1 -o "$work/card"
q delete "$preload" CARD 1
q add "$preload" CARD 1 "$work/card" --preload
"$rlb" extract "$small" XTBL 2 -o "$work/xtbl"
q delete "$preload" XTBL 2
q add "$preload" XTBL 2 "$work/xtbl" --preload --name "preloaded table"

for lib in small empty named old preload; do
  cp "$work/$lib.rlb" "$out/reslib/$lib"
  cp "$work/$lib.rlb" "$out/restrctd/$lib"
done
for lib in small old preload; do cp "$work/$lib.rlb" "$out/update/$lib"; done

# ---- change: the libraries, each with a change by another program in its header's memory-only
# path field (when, what, an argument), so that every kind of change is there from the start.
n=0
for lib in small named preload empty; do
  for what in 0 1 2 3 4 5; do
    when=$((n % 3))
    n=$((n + 1))
    { head -c 22 "$work/$lib.rlb"; printf "\\x$(printf %02x $when)\\x$(printf %02x $what)"; le16 $((n * 37))
      tail -c +27 "$work/$lib.rlb"; } >"$out/change/$lib-$when-$what"
  done
done

# ---- libraries at the size limits: as many types, resources and names as an open library may
# have, one more, and resources sharing their data ----
if [ -n "$limits" ]; then
  "$limits" "$work"
  for f in types-1875 types-1876 resources-1500 resources-1501 names-30000 names-30001 \
    shared-64x8000 types-40x700; do
    for t in reslib restrctd update change; do cp "$work/$f" "$out/$t/limit-$f"; done
  done
fi

# ---- devices: eight bytes that describe the machine, then operations of four bytes ----
device() {  # device NAME BYTES...
  local name=$1
  shift
  printf "$(printf '\\x%02x' "$@")" >"$out/devices/$name"
}
# Every device, fast clock: writes and reads of each port, ticks, memory, mouse, keys, DOS
# device, multiplex, the printer table, an RBX transfer.
device all 0x00 0x0f 0x39 0x00 0x61 0x27 0x01 0x00 \
  0 16 0x55 0   1 16 0 0   1 17 0 0   1 18 0 0   0 0 0x5a 0   1 1 0 0   1 5 0 0   1 6 0 0 \
  3 0 0 0   3 0 0 0   4 0 0 0   3 0 0 0   5 0x00 0x40 0x17   5 0xf0 0x00 0x10   6 0 0 0 \
  6 3 0 0   6 4 60 50   7 1 50 30   8 3 0 0   9 1 2 3   10 2 0 0   10 1 0 0   11 0x16 0 0 \
  12 0 0 0   13 3 5 0   1 0xc1 0x02 0x01
# Dead printer ports, a mono display, Windows, no mouse, the real clock.
device dead 0x1d 0x30 0x1b 0x0f 0x00 0x00 0x02 0x00 \
  0 16 0x55 0   1 16 0 0   0 19 0xaa 0   1 19 0 0   3 0 0 0   4 0 0 0   3 0 0 0   6 3 0 0 \
  11 0x16 0 0   12 0 0 0   10 2 0 0
# The RBX card: a lead-in broken off, then a whole transfer, then another in pieces.
device rbx 0x00 0x01 0x01 0x00 0x00 0x00 0x00 0x00 \
  0 16 0x1b 0   0 16 0x52 0   0 16 0x42 0   0 16 0x00 0   13 0 1 0   0 1 0x5a 0   1 1 0 0 \
  13 7 3 0   1 0 0 0

# ---- machine files ----
cp "$work/demo/machine.ini" "$out/machine/demo"
# The examples of docs/machine.md: every fenced block that begins with a section.
awk -v dir="$out/machine" '
  /^```/ { inside = !inside; if (inside) { n++; first = 1 }; next }
  inside && first && !/^\[/ { inside = 0; next }
  inside { first = 0; print > (dir "/docs-" n) }
' "$src/docs/machine.md"
printf '[machine]\ndisplay = mono\nclock = fast\nlpt1 = 0x3bc\nlpt2 = 0x378\ndead_ports = 0x3bc\n' \
  >"$out/machine/ports"
printf '[lmq]\nbase = 0x160\nid = 0x6127\nrom = 3\nrom_text = "made # here"\n[rb6]\n' >"$out/machine/lmq"
printf '[nt]\ndrive = HP | C1533A | 0 0 4 0 | in-use stacker\n[aspi]\ndrive = A | B | 1,2,3,4\n' \
  >"$out/machine/drives"
printf '# a comment\r\n\r\n[machine]\r\nwindows = yes\r\nmouse = no\r\n' >"$out/machine/crlf"
printf '[machine]\nlpt1 = 0x340\n[rbx]\n' >"$out/machine/overlap"

# ---- settings files ----
cp "$work/demo/TESSEL.INI" "$out/ini/demo"
printf '[tessel]\n# only comments\n' >"$out/ini/comments"
printf '[tessel]\nformforecolor = 15 , 7\nABOUTDELAY=29999\nTHREED=2,0\nACTIVEWINDOWSHADOW=2,1\n' \
  >"$out/ini/colours"
printf '[tessel]\nNETWORKBACKUP=abcdefghijklmnopqr\nALWAYSUSEMONO=1\n=5\nno equals sign\nX=1e3\n' \
  >"$out/ini/options"
printf '[TESSEL]\nABOUTDELAY=1\n' >"$out/ini/badhead"
