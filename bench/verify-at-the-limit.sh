#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `kovra verify` against its baselines in one run, the page cache warm,
# and prints the ratios beside their targets:
#   - verify -j 1 (EDC and ECC) against the checker at the limit written for
#     the benchmark (bench/limit_check.cpp: pread, the fastest EDC and parity
#     checks of the CPU, one thread): target 1.2;
#   - verify -j 4 on 4 cores against the ideal read loop, the best of a sweep
#     of 16 to 512 sectors per read: target 1.5;
#   - verify --hashes against sha1sum, md5sum and a CRC32 of the same bytes
#     run side by side: target 1.1;
#   - a collection of 40 small images verified with -r and -j at the number
#     of cores against reading their files once (cat to /dev/null): target 1.5.
# The measures run in rounds, one after another in each (KOVRA_BENCH_ROUNDS,
# default 5); each time printed is the median of its rounds, with the least
# and the most beside it. Every verify must pass.
#
#     bench/verify-at-the-limit.sh [BUILD_DIRECTORY]   (default: build, configured
#                                                       with -DKOVRA_BUILD_BENCHMARKS=ON)
#
# Set KOVRA_BENCH_MB for another size of the large image (300 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$build/kovra"
maker="$build/bench/kovra_make_coded_image"
limit="$build/bench/kovra_limit_check"
ideal="$build/bench/kovra_ideal_read"
megabytes=${KOVRA_BENCH_MB:-300}
rounds=${KOVRA_BENCH_ROUNDS:-5}
sweep="16 32 64 128 256 512"
cores=$(nproc)
for program in "$kovra" "$maker" "$limit" "$ideal"; do
  [ -x "$program" ] || { echo "no $program; build with -DKOVRA_BUILD_BENCHMARKS=ON" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kovra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making a ${megabytes} MB MODE1/2352 image and a collection of 40 images of 5 MB"
"$maker" "$work" "$megabytes"
for number in $(seq 1 40); do
  mkdir -p "$work/collection/$number"
  "$maker" "$work/collection/$number" 5
done

source bench/timing.sh

# The first four of the cores that this script may run on.
four_cores=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:4])))')
on_four_cores() {
  if command -v taskset >/dev/null && [ "$cores" -ge 4 ]; then taskset -c "$four_cores" "$@"; else "$@"; fi
}

side_by_side() {
  sha1sum "$1" >/dev/null & local sha1=$!
  md5sum "$1" >/dev/null & local md5=$!
  python3 -c 'import sys, zlib
crc = 0
with open(sys.argv[1], "rb") as data:
    while block := data.read(1 << 20):
        crc = zlib.crc32(block, crc)
print("%08x" % crc)' "$1" >/dev/null & local crc=$!
  wait "$sha1" && wait "$md5" && wait "$crc"
}

read_collection() { find "$work/collection" -name '*.bin' -exec cat {} + >/dev/null; }

cat "$work/bench.bin" >/dev/null
read_collection
for _ in $(seq "$rounds"); do
  for sectors in $sweep; do
    measure "ideal$sectors" "$ideal" mode1_2352 "$work/bench.bin" /dev/null "$sectors"
  done
  measure limit "$limit" 1 "$work/bench.bin"
  measure one "$kovra" verify --no-progress -j 1 "$work/bench.cue"
  measure four on_four_cores "$kovra" verify --no-progress -j 4 "$work/bench.cue"
  measure hashes "$kovra" verify --no-progress --hashes -j "$cores" "$work/bench.cue"
  measure digests side_by_side "$work/bench.bin"
  measure collection "$kovra" verify --no-progress -j "$cores" -r "$work/collection"
  measure cat read_collection
done
ideal_best=""
for sectors in $sweep; do
  t=$(median "ideal$sectors")
  echo "ideal read loop, $sectors sectors a read: $t ms ($(spread "ideal$sectors"))"
  if [ -z "$ideal_best" ] || [ "$t" -lt "$ideal_best" ]; then ideal_best=$t; fi
done
limit_time=$(median limit)
verify_one=$(median one)
verify_four=$(median four)
hashes=$(median hashes)
digests=$(median digests)
collection=$(median collection)
cat_time=$(median cat)

echo "checker at the limit (1 thread):       $limit_time ms ($(spread limit))"
echo "verify -j 1:                           $verify_one ms ($(spread one))"
echo "ideal read loop (best of the sweep):   $ideal_best ms"
echo "verify -j 4 on 4 cores:                $verify_four ms ($(spread four))"
echo "verify --hashes (-j $cores):               $hashes ms ($(spread hashes))"
echo "sha1sum, md5sum, CRC32 side by side:   $digests ms ($(spread digests))"
echo "verify -r of 40 images (-j $cores):        $collection ms ($(spread collection))"
echo "cat of the 40 images:                  $cat_time ms ($(spread cat))"
awk -v v1="$verify_one" -v l="$limit_time" -v v4="$verify_four" -v i="$ideal_best" \
  -v h="$hashes" -v d="$digests" -v c="$collection" -v r="$cat_time" 'BEGIN {
  if (l < 1) l = 1; if (i < 1) i = 1; if (d < 1) d = 1; if (r < 1) r = 1
  printf "verify -j 1 / checker at the limit:         %.2f (target 1.2)\n", v1 / l
  printf "verify -j 4 / ideal read loop:              %.2f (target 1.5)\n", v4 / i
  printf "verify --hashes / digests side by side:     %.2f (target 1.1)\n", h / d
  printf "verify -r of the collection / cat:          %.2f (target 1.5)\n", c / r }'
