#!/bin/sh
# Writes the functions that kvt_rlb and kvt_updt run in their usual commands, one a line, in
# the order the linker is to lay them out (cmake/hot-functions.txt):
#   cmake/hot-functions.sh BUILD_DIR [FIXTURES] > cmake/hot-functions.txt
# BUILD_DIR is a release tree of the statically linked programs (build/release). FIXTURES, if
# given, is a directory that holds the whole-program figures' libraries (a.rlb and b.rlb of 1500
# resources, ma.rlb and mb.rlb of 10000 in 1000 types, OLD.RLB and NEW.RLB of the 1500-table
# update); without it only the demo installation is used. Needs valgrind (callgrind).
#
# The list: the C library's start and exit, every function the C library chooses by the
# processor at the start (their choosers all run then), then what callgrind saw each command
# run, the start first. Where callgrind's processor made the C library choose its AVX2 string
# functions, their EVEX and AVX-512 kin, which the hosts of today run instead, take their
# places, and the AVX2 ones come last.
set -eu

build=$1
fixtures=${2:-}
rlb=$build/tools/kvt_rlb/kvt_rlb
updt=$build/src/updater/kvt_updt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$rlb" demo "$scratch/demo" >/dev/null
lib=$scratch/demo/KVT.RLB
cp "$lib" "$scratch/b.rlb"
first=$("$rlb" list "$lib" | awk 'NR > 1 && NF >= 2 { print $1, $2; exit }')
# shellcheck disable=SC2086  # TYPE and ID
"$rlb" replace "$scratch/b.rlb" $first /dev/null >/dev/null 2>&1 || true

n=0
profile() {
  n=$((n + 1))
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$scratch/$n.cg" "$@" \
    >/dev/null 2>&1 </dev/null || true
}
profile "$rlb" --version
profile "$updt" -?
profile "$rlb" verify "$lib"
profile "$rlb" list "$lib"
cp "$lib" "$scratch/new.rlb"
profile "$updt" -u "$lib" "$scratch/new.rlb"
profile "$rlb" diff "$lib" "$scratch/b.rlb"
cp "$lib" "$scratch/c.rlb"
# shellcheck disable=SC2086
profile "$rlb" replace "$scratch/c.rlb" $first "$scratch/b.rlb"
if [ -n "$fixtures" ]; then
  profile "$rlb" verify "$fixtures/a.rlb"
  profile "$rlb" diff "$fixtures/a.rlb" "$fixtures/b.rlb"
  cp "$fixtures/NEW.RLB" "$scratch/NEW.RLB"
  profile "$updt" -u "$fixtures/OLD.RLB" "$scratch/NEW.RLB"
  profile "$rlb" diff "$fixtures/ma.rlb" "$fixtures/mb.rlb"
fi

{
  nm "$rlb"
  nm "$updt"
} | awk '{ print $NF }' | sort -u >"$scratch/defined"

{
  echo "# The functions kvt_rlb and kvt_updt run in their usual commands, in the order the"
  echo "# linker lays them out (made by cmake/hot-functions.sh; see the top CMakeLists.txt)."
  for name in _start __libc_start_main __libc_start_main_impl __libc_start_call_main \
    __libc_setup_tls _dl_relocate_static_pie __libc_init_secure _dl_aux_init __tunables_init \
    __libc_init_first _dl_non_dynamic_init __libc_early_init frame_dummy register_tm_clones \
    deregister_tm_clones __do_global_dtors_aux exit __run_exit_handlers __call_tls_dtors \
    _dl_fini _IO_cleanup _exit pthread_mutex_lock pthread_mutex_unlock; do
    echo "$name"
  done
  nm "$rlb" "$updt" | awk '$2 == "i" || ($2 == "t" && $3 ~ /_ifunc$/) { print $3 }' | sort -u
  i=1
  while [ "$i" -le "$n" ]; do
    sed -n 's/^c\{0,1\}fn=([0-9]*) \([^ ]*\).*/\1/p' "$scratch/$i.cg" | sed "s/'[0-9]*$//"
    i=$((i + 1))
  done | awk '!/^0x/ && !/^\(/' >"$scratch/run"
  while read -r name; do
    case $name in
      *_avx2*)
        echo "$name" | sed 's/_avx2/_evex/'
        echo "$name" | sed 's/_avx2/_avx512/'
        ;;
      *_avx_*)
        echo "$name" | sed 's/_avx_/_evex_/'
        echo "$name" | sed 's/_avx_/_avx512_/'
        ;;
      *) echo "$name" ;;
    esac
  done <"$scratch/run"
  grep -E '_avx2|_avx_' "$scratch/run" || true
} | awk -v defined="$scratch/defined" '
  BEGIN { while ((getline name < defined) > 0) known[name] = 1 }
  /^#/ { print; next }
  ($0 in known) && !($0 in seen) { seen[$0] = 1; print }'
