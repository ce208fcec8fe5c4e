#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares `kovra read -o out.iso` with the ideal loop that writes the same
# ISO image (build/bench/kovra_ideal_read), and with Debian's bchunk, on a
# MODE1/2352 image of 300 MB made here. The three programs run three times in
# turn, with the image in the page cache; the best time of each counts, and
# the three ISO images must be identical. It passes when kovra takes no
# longer than the ideal loop.
#
#     bench/read-vs-bchunk.sh [BUILD_DIRECTORY]     (default: build)
#
# The build directory must be configured with -DKOVRA_BUILD_BENCHMARKS=ON.
# Set KOVRA_BENCH_MB for another image size. Installs bchunk when it is
# missing. bench/tool-benchmarks.sh measures more layouts and peers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$build/kovra"
ideal="$build/bench/kovra_ideal_read"
megabytes=${KOVRA_BENCH_MB:-300}
[ -x "$kovra" ] || { echo "no kovra tool at $kovra; build first" >&2; exit 1; }
[ -x "$ideal" ] || {
  echo "no ideal loop at $ideal; configure with -DKOVRA_BUILD_BENCHMARKS=ON and build" >&2
  exit 1
}

if ! command -v bchunk >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq bchunk
fi

# The outputs go to tmpfs (/dev/shm when it is there): kovra syncs its
# output before it gives it its name, and a disk's flush would be timed
# where the programs' reading is meant.
memory=/dev/shm
[ -d "$memory" ] && [ -w "$memory" ] || memory=${TMPDIR:-/tmp}
work=$(mktemp -d "$memory/kovra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making a ${megabytes} MB MODE1/2352 image"
python3 - "$work" "$megabytes" <<'PYTHON'
import hashlib, os, sys
sys.path.insert(0, "examples")
import make_sample_image as image

directory, megabytes = sys.argv[1], int(sys.argv[2])
sectors = megabytes * 1000 * 1000 // image.RAW_SECTOR_SIZE
# A few distinct blocks of user data, stamped with the sector number; the
# error codes stay zero, as checking them is no part of either tool's job.
blocks = [hashlib.sha256(b"%d" % n).digest() * 64 for n in range(61)]
with open(os.path.join(directory, "bench.bin"), "wb") as output:
    for sector in range(sectors):
        data = sector.to_bytes(4, "little") + blocks[sector % 61][4:]
        output.write(image.mode1_sector(sector, data, error_codes=False))
with open(os.path.join(directory, "bench.cue"), "w") as output:
    output.write('FILE "bench.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
print("%d sectors, %d bytes" % (sectors, sectors * image.RAW_SECTOR_SIZE))
PYTHON

source bench/timing.sh

best_kovra=""
best_ideal=""
best_bchunk=""
# Warm the page cache once so that every program reads from memory.
cat "$work/bench.bin" >/dev/null
for run in 1 2 3; do
  rm -f "$work/kovra.iso" "$work/ideal.iso" "$work"/bchunk*.iso
  k=$(milliseconds "$kovra" read --no-progress -o "$work/kovra.iso" "$work/bench.cue")
  # The ideal loop at its best: a sweep of the sectors it reads at a time.
  i=""
  for sectors in 16 32 64 128 256 512; do
    t=$(milliseconds "$ideal" mode1_2352 "$work/bench.bin" "$work/ideal.iso" "$sectors")
    if [ -z "$i" ] || [ "$t" -lt "$i" ]; then i=$t; fi
  done
  b=$(cd "$work" && milliseconds bchunk bench.bin bench.cue bchunk)
  echo "run $run: kovra ${k} ms, ideal loop ${i} ms, bchunk ${b} ms"
  [ -z "$best_kovra" ] || [ "$k" -lt "$best_kovra" ] && best_kovra=$k
  [ -z "$best_ideal" ] || [ "$i" -lt "$best_ideal" ] && best_ideal=$i
  [ -z "$best_bchunk" ] || [ "$b" -lt "$best_bchunk" ] && best_bchunk=$b
done

cmp "$work/kovra.iso" "$work/ideal.iso"
cmp "$work/kovra.iso" "$work/bchunk01.iso"
echo "the three ISO images are identical ($(stat -c %s "$work/kovra.iso") bytes)"
echo "best: kovra ${best_kovra} ms, ideal loop ${best_ideal} ms, bchunk ${best_bchunk} ms"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "kovra / ideal loop: $(ratio "$best_kovra" "$best_ideal")x;" \
  "bchunk / kovra: $(ratio "$best_bchunk" "$best_kovra")x"
if [ "$best_kovra" -le "$best_ideal" ]; then
  echo "kovra read is within 1.00x of the ideal loop"
else
  echo "kovra read is slower than the ideal loop"
  exit 1
fi
