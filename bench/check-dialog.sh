#!/bin/sh
# Checks for Debian's dialog, the baseline of the kvt_cfg start-up figure. Installs nothing and
# never fails: without dialog that figure says it is not measured.
command -v dialog >/dev/null 2>&1 && exit 0
echo "bench: dialog is missing (Debian: apt-get install dialog); the kvt_cfg start-up figure is not measured" >&2
exit 0
