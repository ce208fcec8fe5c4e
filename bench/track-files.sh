#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `kovra split`, `kovra merge` and `kovra extract` of an image of 300 MB
# against `cp` of the same bytes: a MODE1/2352 track with valid EDC and ECC
# (every data sector is checked as it is copied) followed by an audio track,
# with the image in the page cache and every output in tmpfs (/dev/shm when
# it is there). The programs take turns, five rounds; the best time of each
# counts, and each command's ratio to cp is printed. split and merge copy
# the same bytes as cp; extract copies the data track's user data and the
# audio track's samples.
#
#     bench/track-files.sh [BUILD_DIRECTORY]     (default: build)
#
# The build directory must be configured with -DKOVRA_BUILD_BENCHMARKS=ON
# (for build/bench/kovra_make_coded_image). Set KOVRA_BENCH_MB for another
# image size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$build/kovra"
maker="$build/bench/kovra_make_coded_image"
megabytes=${KOVRA_BENCH_MB:-300}
[ -x "$kovra" ] || { echo "no kovra tool at $kovra; build first" >&2; exit 1; }
[ -x "$maker" ] || { echo "no $maker; build with -DKOVRA_BUILD_BENCHMARKS=ON" >&2; exit 1; }

memory=/dev/shm
[ -d "$memory" ] && [ -w "$memory" ] || memory=${TMPDIR:-/tmp}
work=$(mktemp -d "$memory/kovra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making a ${megabytes} MB image: MODE1/2352 with EDC and ECC, then audio"
"$maker" "$work" "$((megabytes * 9 / 10))"
audio_sectors=$((megabytes * 1000 * 1000 / 10 / 2352))
head -c "$((audio_sectors * 2352))" /dev/urandom >"$work/audio.bin"
data_sectors=$(($(stat -c %s "$work/bench.bin") / 2352))
# One BIN holding both tracks, the audio track after a 2-second pregap.
cat "$work/bench.bin" "$work/audio.bin" >"$work/disc.bin"
rm "$work/bench.bin" "$work/audio.bin" "$work/bench.cue"
python3 - "$work" "$data_sectors" <<'PYTHON'
import os, sys
directory, data = sys.argv[1], int(sys.argv[2])
def msf(sector):
    return "%02d:%02d:%02d" % (sector // 4500, sector // 75 % 60, sector % 75)
with open(os.path.join(directory, "disc.cue"), "w") as sheet:
    sheet.write('FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                "  TRACK 02 AUDIO\n    INDEX 00 %s\n    INDEX 01 %s\n" % (msf(data), msf(data + 150)))
PYTHON
cat "$work/disc.bin" >/dev/null
echo "$(stat -c %s "$work/disc.bin") bytes in $(((data_sectors + audio_sectors))) sectors"

milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

declare -A best=()
keep_best() {
  local name=$1 time=$2
  [ -n "${best[$name]:-}" ] && [ "${best[$name]}" -le "$time" ] || best[$name]=$time
}
mkdir "$work/out"
for round in 1 2 3 4 5; do
  rm -rf "$work/out"/*
  keep_best cp "$(milliseconds cp "$work/disc.bin" "$work/out/copy.bin")"
  rm -f "$work/out/copy.bin"
  keep_best split "$(milliseconds "$kovra" split --quiet -d "$work/out" "$work/disc.cue")"
  rm -rf "$work/out"/*
  keep_best merge "$(milliseconds "$kovra" merge --quiet "$work/disc.cue" -o "$work/out/merged.cue")"
  rm -rf "$work/out"/*
  keep_best extract "$(milliseconds "$kovra" extract --quiet -d "$work/out" "$work/disc.cue")"
  echo "round $round: cp ${best[cp]} ms, split ${best[split]} ms, merge ${best[merge]} ms, extract ${best[extract]} ms (best so far)"
done
for command in split merge extract; do
  awk -v c="$command" -v t="${best[$command]}" -v b="${best[cp]}" 'BEGIN {
    if (b < 1) b = 1; printf "%-7s %5d ms, %.2f times cp (%d ms)\n", c, t, t / b, b }'
done
