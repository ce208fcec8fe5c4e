#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `kovra verify` with its EDC and ECC checks against the sync-only
# `kovra verify --no-edc` and against the ideal read loop (the image read in
# 4 MiB blocks and thrown away), on a MODE1/2352 image of 300 MB whose sectors
# all carry valid error codes, made here. Each runs three times in turn with
# the image in the page cache; the best time of each counts, and the ratios
# are printed. Both verifies must pass.
#
#     bench/verify-edc.sh [BUILD_DIRECTORY]     (default: build, configured
#                                                with -DKOVRA_BUILD_BENCHMARKS=ON)
#
# Set KOVRA_BENCH_MB for another image size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$build/kovra"
maker="$build/bench/kovra_make_coded_image"
megabytes=${KOVRA_BENCH_MB:-300}
[ -x "$kovra" ] || { echo "no kovra tool at $kovra; build first" >&2; exit 1; }
[ -x "$maker" ] || { echo "no $maker; build with -DKOVRA_BUILD_BENCHMARKS=ON" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kovra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making a ${megabytes} MB MODE1/2352 image with EDC and ECC"
"$maker" "$work" "$megabytes"

source bench/timing.sh

cat "$work/bench.bin" >/dev/null
ideal=$(best_of_three dd if="$work/bench.bin" of=/dev/null bs=4M)
sync_only=$(best_of_three "$kovra" verify --no-progress --no-edc "$work/bench.cue")
edc=$(best_of_three "$kovra" verify --no-progress "$work/bench.cue")
echo "ideal read loop:             ${ideal} ms"
echo "verify --no-edc (sync only): ${sync_only} ms"
echo "verify (EDC and ECC):        ${edc} ms"
awk -v e="$edc" -v s="$sync_only" -v i="$ideal" 'BEGIN {
  if (s < 1) s = 1; if (i < 1) i = 1;
  printf "verify with EDC and ECC: %.2f times the sync-only verify, %.2f times the ideal read loop\n", e / s, e / i }'
