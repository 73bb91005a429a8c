#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that this machine lacks.
#
#   tools/install-packages.sh program   what building and running rarovar needs
#   tools/install-packages.sh test      that and what the tests, benchmarks and
#                                       fuzz targets need
#
# dpkg-query says what is installed; a machine that has every package makes
# no apt call. The rest are installed with apt-get, as root or through sudo
# when sudo needs no password. Otherwise nothing is installed: one line on
# standard error gives the command to run, and the status is 1, so that the
# build stops before cmake rather than at a missing library.
set -euo pipefail

scope=${1:-program}
case "$scope" in
program | test) ;;
*)
  echo "usage: $0 program|test" >&2
  exit 2
  ;;
esac
list="$(dirname "$0")/../packages.txt"

wanted=()
while read -r kind package _; do
  case "$kind" in
  program) wanted+=("$package") ;;
  test) [ "$scope" = test ] && wanted+=("$package") ;;
  esac
done < <(sed 's/#.*//' "$list")

# Not a Debian-like machine: nothing to check with; cmake says what is missing.
command -v dpkg-query >/dev/null || exit 0

# One line per package dpkg knows of, "ii " when it is installed.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for package in "${wanted[@]}"; do
  grep -qx "$package ii *" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "rarovar needs Debian packages that are not installed; run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
