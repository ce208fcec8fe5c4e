#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the functions that libkovra exports, one a line, as the linker map
# cmake/kovra.map lists them in the global sections of its version nodes: the
# one list of the exports, which the checks of the built library read. With
# --nodes, prints the names of the version nodes instead.
set -euo pipefail
map="$(dirname "$0")/../cmake/kovra.map"
if [ "${1:-}" = "--nodes" ]; then
  grep -o '^KOVRA_[0-9.]*' "$map"
  exit 0
fi
sed -e 's|/\*.*\*/||g' "$map" |
  awk '/global:/ {inside = 1; next} /local:|}/ {inside = 0} inside' |
  grep -o 'kovra_[a-z0-9_]*' || { echo "no exports in $map" >&2; exit 1; }
