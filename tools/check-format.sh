#!/usr/bin/env bash
# Fails when a C++ source or header of the tree is not laid out as
# clang-format writes it with the house style (.clang-format). The files
# named in tools/format-pending.txt are left out: the generated curve
# tables, and files not yet reformatted. Reformat such a file in a commit of
# its own (clang-format -i FILE) and take it off the list.
#   tools/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."

pending=()
while IFS= read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  if [ -n "$line" ]; then pending+=("$line"); fi
done < tools/format-pending.txt

files=()
while IFS= read -r file; do
  skip=no
  for p in "${pending[@]}"; do
    if [ "$file" = "$p" ]; then skip=yes; break; fi
  done
  if [ $skip = no ]; then files+=("$file"); fi
done < <(git ls-files -- '*.cpp' '*.h' ':!:third_party/*')

if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "not laid out as clang-format writes it (above): run clang-format -i on those files" >&2
  exit 1
fi
echo "${#files[@]} files laid out as clang-format writes them (${#pending[@]} left out, tools/format-pending.txt)"
