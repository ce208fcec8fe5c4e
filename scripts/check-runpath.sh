#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the RUNPATH (and RPATH) of every ELF program and shared library under
# a directory, a build tree or an installation: each entry is relative to the
# file ($ORIGIN...), none is empty (the loader takes an empty entry for the
# current directory) and none names a directory of the build machine.
#
#     scripts/check-runpath.sh [DIRECTORY]     (default: build)
set -euo pipefail
directory=${1:-build}
checked=0
failed=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  [ -n "$paths" ] || continue
  # The ':' added keeps a trailing empty entry as an entry of its own.
  IFS=: read -r -a entries <<<"$paths:"
  for entry in "${entries[@]}"; do
    if [[ $entry != '$ORIGIN' && $entry != '$ORIGIN/'* ]]; then
      echo "$file: RUNPATH '$paths' holds the entry '$entry', not relative to \$ORIGIN"
      failed=1
      break
    fi
  done
done < <(find "$directory" -path "$directory/CMakeFiles" -prune -o -type f -print0)
[ "$failed" -eq 0 ] || exit 1
echo "the RUNPATHs of $checked ELF files under $directory hold \$ORIGIN entries only"
