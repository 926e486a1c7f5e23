#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target: usage: seed_corpus.sh KVT_RLB OUT_DIR
#
# KVT_RLB is a built kvt_rlb program. The seeds start from the demo installation it writes
# (its library with the drivers cut to their headers, so that the seeds stay small, its
# machine file and its TESSEL.INI) and add the variants each target should see from the
# start: old-style libraries, drivers with embedded settings, named and preloaded resources,
# every record that "kvt_rlb show" decodes. OUT_DIR/TARGET is emptied and filled anew.
set -euo pipefail

rlb=$1
out=$2
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for t in reslib restrctd update machine show ini; do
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
