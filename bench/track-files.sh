#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `kovra split`, `kovra merge` and `kovra extract` of an image of 300 MB
# against `cp` of the same bytes: a MODE1/2352 track with valid EDC and ECC
# (every data sector is checked as it is copied) followed by an audio track,
# with the image in the page cache and every output in tmpfs (/dev/shm when
# it is there). The programs take turns, eleven rounds; the median time of
# each counts, with the spread of its rounds (the fastest and the slowest)
# as a sign of how busy the machine was, and each command's ratio to cp is
# printed. split and merge copy the same bytes as cp. extract writes the
# data track's user data (2048 of each 2352 bytes) and the audio track's
# samples: it is compared both with cp of the image and with cp of a file
# of its output's size, the bytes that it writes.
#
#     bench/track-files.sh [BUILD_DIRECTORY]     (default: build)
#
# The build directory must be configured with -DKOVRA_BUILD_BENCHMARKS=ON
# (for build/bench/kovra_make_coded_image). Set KOVRA_BENCH_MB for another
# image size and KOVRA_BENCH_ROUNDS for another number of rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$build/kovra"
maker="$build/bench/kovra_make_coded_image"
megabytes=${KOVRA_BENCH_MB:-300}
rounds=${KOVRA_BENCH_ROUNDS:-11}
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
# A file of extract's output size: the user data, the samples and the WAV header.
head -c "$((data_sectors * 2048 + audio_sectors * 2352 + 44))" "$work/disc.bin" >"$work/extract-size.bin"
cat "$work/disc.bin" "$work/extract-size.bin" >/dev/null
echo "$(stat -c %s "$work/disc.bin") bytes in $((data_sectors + audio_sectors)) sectors"

source bench/timing.sh
mkdir "$work/out"
for round in $(seq "$rounds"); do
  rm -rf "$work/out"/*
  measure cp cp "$work/disc.bin" "$work/out/copy.bin"
  rm -f "$work/out/copy.bin"
  measure split "$kovra" split --quiet -d "$work/out" "$work/disc.cue"
  rm -rf "$work/out"/*
  measure merge "$kovra" merge --quiet "$work/disc.cue" -o "$work/out/merged.cue"
  rm -rf "$work/out"/*
  measure cp-extract-size cp "$work/extract-size.bin" "$work/out/copy.bin"
  rm -f "$work/out/copy.bin"
  measure extract "$kovra" extract --quiet -d "$work/out" "$work/disc.cue"
  echo "round $round: cp ${times[cp]##* } ms, split ${times[split]##* } ms, merge ${times[merge]##* } ms," \
    "cp of extract's size ${times[cp-extract-size]##* } ms, extract ${times[extract]##* } ms"
done
report() {
  local command=$1 base=$2 m b
  read -r m low high <<<"$(summary "$command")"
  read -r b _ _ <<<"$(summary "$base")"
  awk -v c="$command" -v m="$m" -v l="$low" -v h="$high" -v b="$b" -v n="$base" 'BEGIN {
    if (b < 1) b = 1
    printf "%-7s median %5d ms (rounds %d to %d), %.2f times %s (median %d ms)\n", c, m, l, h, m / b, n, b }'
}
read -r m low high <<<"$(summary cp)"
echo "cp      median $m ms (rounds $low to $high)"
report split cp
report merge cp
report extract cp
report extract cp-extract-size
