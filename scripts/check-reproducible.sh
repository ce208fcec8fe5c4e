#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that an installation does not depend on where kovra was built: clones
# the checked-out commit into two directories whose paths differ (in length
# too), builds each without the tests, installs both under the same prefix
# and compares every installed file byte for byte. Uncommitted changes are
# not part of the check.
#
#     scripts/check-reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
commit=$(git rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${JOBS:-$(nproc)}

for tree in a/kovra a-much-longer-directory-name/somewhere/else/kovra; do
  source="$work/$tree"
  git clone --quiet --no-checkout "$root" "$source"
  git -C "$source" checkout --quiet "$commit"
  cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKOVRA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null
  cmake --build "$source/build" -j "$jobs" >/dev/null
  DESTDIR="$work/install-$(dirname "$tree" | cut -d/ -f1)" cmake --install "$source/build" >/dev/null
done

first="$work/install-a"
second="$work/install-a-much-longer-directory-name"
if ! diff -r --no-dereference "$first" "$second" >/dev/null; then
  echo "the installations from two build directories differ:"
  diff -r --no-dereference -q "$first" "$second" || true
  exit 1
fi
echo "installed files: $(find "$first" -type f | wc -l), identical from both build directories"
