#!/bin/sh
# Makes sure the Debian packages that the named builds need (setup/packages.txt) are installed,
# before anything is configured: "setup/deps.sh programs tests", or "all" for every build.
# As root, what is missing is installed with apt-get. Any other user is shown the one apt-get
# line to run and the command stops, unless CMAKE_PREFIX_PATH names where the user unpacked
# the packages (README.md, "Without root"): then CMake looks there and names what it still lacks.
set -eu

list="$(dirname "$0")/packages.txt"
[ $# -gt 0 ] || { echo "usage: $0 GROUP... (groups of $list, or all)" >&2; exit 2; }

known=$(awk '!/^#/ && NF >= 2 { for (i = 2; i <= NF; i++) print $i }' "$list" | sort -u)
for group in "$@"; do
  [ "$group" = all ] || printf '%s\n' "$known" | grep -qx "$group" ||
    { echo "$0: no group \"$group\" in $list" >&2; exit 2; }
done
wanted=$(awk -v groups=" $* " '
  !/^#/ && NF >= 2 {
    for (i = 2; i <= NF; i++)
      if (groups ~ " all " || index(groups, " " $i " ")) { print $1; break }
  }' "$list")

# Without dpkg this is not a Debian system: CMake says what it cannot find.
command -v dpkg-query >/dev/null 2>&1 || exit 0
missing=
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  case "$status" in
    ii*) ;;
    *) missing="$missing $pkg" ;;
  esac
done
missing=${missing# }
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing the Debian packages the build needs: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q -o DPkg::Lock::Timeout=600
  # shellcheck disable=SC2086  # one word per package
  apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
  exit 0
fi
if [ -n "${CMAKE_PREFIX_PATH:-}" ]; then
  echo "not installed: $missing; looking along CMAKE_PREFIX_PATH=$CMAKE_PREFIX_PATH" >&2
  exit 0
fi
echo "The build needs Debian packages that are not installed: $missing" >&2
echo "Install them as root, then run the command again:" >&2
echo "" >&2
echo "    apt-get install $missing" >&2
echo "" >&2
echo "Without root, see \"Without root\" in README.md." >&2
exit 1
