#!/bin/sh
# Installs Debian's dialog, the baseline of the kvt_cfg start-up figure, when it is missing.
# Never fails: without dialog that figure says it is not measured.
command -v dialog >/dev/null 2>&1 && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo -n"; fi
echo "bench: installing dialog" >&2
$sudo apt-get install -y dialog >/dev/null 2>&1 ||
  { $sudo apt-get update >/dev/null 2>&1 && $sudo apt-get install -y dialog >/dev/null 2>&1; } ||
  echo "bench: dialog could not be installed; the kvt_cfg start-up figure is not measured" >&2
exit 0
