#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures kovra on an audio CD image kept as one FLAC file: kovra extract
# writing every track as a WAV file, against Debian's flac decoding the same
# file plus the copy of each track's bytes into a file of its own; and the
# cost of random sector reads inside the FLAC image through the library
# (the Python package over libkovra), each one a seek of the decoder.
#
# The image is a 60-minute FLAC of 15 tracks made here from two sines (KOVRA_BENCH_MINUTES sets another length). Each side runs three times
# in turn, with the file in the page cache; the best time counts, and the WAV
# files' samples must equal flac's. It passes when kovra takes no longer than
# 1.2 times the decoder plus the copy.
#
#     bench/decoded-audio.sh [BUILD_DIRECTORY]     (default: build)
#
# The build must have libsndfile (KOVRA_WITH_SNDFILE). Needs the flac package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$PWD/$build/kovra"
library="$PWD/$build/libkovra.so"
minutes=${KOVRA_BENCH_MINUTES:-60}
tracks=15
[ -x "$kovra" ] || { echo "no kovra tool at $kovra; build first" >&2; exit 1; }
command -v flac >/dev/null || { echo "the flac package is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kovra-decoded-XXXXXX")
trap 'rm -rf "$work"' EXIT
sectors=$((minutes * 60 * 75))
per_track=$((sectors / tracks))

echo "== a ${minutes}-minute FLAC image of $tracks tracks"
python3 - "$work/disc.raw" "$sectors" <<'EOF'
import array, math, sys
path, sectors = sys.argv[1], int(sys.argv[2])
seconds = sectors // 75
# Two sines, each second shifted against the one before, so that no two
# seconds are alike.
left = array.array("h", (int(9000 * math.sin(k * 0.031)) for k in range(44100 + seconds)))
right = array.array("h", (int(7000 * math.sin(k * 0.017)) for k in range(44100 + 7 * seconds)))
with open(path, "wb") as out:
    block = array.array("h", [0]) * (44100 * 2)
    for second in range(seconds):
        block[0::2] = left[second : second + 44100]
        block[1::2] = right[7 * second : 7 * second + 44100]
        out.write(block.tobytes())
EOF
flac --silent --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 \
  --sample-rate=44100 -o "$work/disc.flac" "$work/disc.raw"
rm "$work/disc.raw"
{
  echo 'FILE "disc.flac" WAVE'
  for ((track = 1; track <= tracks; track++)); do
    start=$(((track - 1) * per_track))
    printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' "$track" \
      $((start / 4500)) $((start / 75 % 60)) $((start % 75))
  done
} >"$work/disc.cue"
ls -l "$work/disc.flac"

kovra_split() {
  rm -rf "$work/kovra"
  mkdir "$work/kovra"
  "$kovra" extract -q -d "$work/kovra" "$work/disc.cue" >/dev/null
}

flac_split() {
  flac --silent --force -d --force-raw-format --endian=little --sign=signed \
    -o "$work/flac.raw" "$work/disc.flac"
  for ((track = 1; track <= tracks; track++)); do
    local count=$per_track
    [ "$track" -lt "$tracks" ] || count=$((sectors - (tracks - 1) * per_track))
    dd if="$work/flac.raw" of="$work/flac-$track.raw" bs=2352 skip=$(((track - 1) * per_track)) \
      count="$count" status=none
  done
  rm "$work/flac.raw"
}

best() {
  local best_time=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$1"
    end=$(date +%s.%N)
    best_time=$(python3 -c "t = $end - $start; b = '$best_time'; print(min(t, float(b)) if b else t)")
  done
  echo "$best_time"
}

echo "== writing the tracks (best of 3)"
cat "$work/disc.flac" >/dev/null
kovra_time=$(best kovra_split)
flac_time=$(best flac_split)
for ((track = 1; track <= tracks; track++)); do
  tail -c +45 "$work/kovra/disc (Track $(printf %02d "$track")).wav" | cmp -s - "$work/flac-$track.raw" ||
    { echo "track $track: kovra's samples differ from flac's" >&2; exit 1; }
done
ratio=$(python3 -c "print('%.2f' % ($kovra_time / $flac_time))")
printf 'kovra extract                    %8.2f s\n' "$kovra_time"
printf 'flac -d plus the copies          %8.2f s\n' "$flac_time"
printf 'ratio                            %8s (target: at most 1.20)\n' "$ratio"

echo "== random sector reads in the FLAC image"
KOVRA_LIBRARY="$library" PYTHONPATH="$PWD/python" python3 - "$work/disc.cue" <<'EOF'
import random, sys, time
import kovra
random.seed(1)
with kovra.open(sys.argv[1]) as disc:
    tracks = disc.tracks
    reads = [(random.randrange(len(tracks)),) for _ in range(300)]
    start = time.perf_counter()
    for (index,) in reads:
        track = tracks[index]
        disc.read_samples(track, random.randrange(track.number_of_sectors), 1)
    cost = (time.perf_counter() - start) / len(reads)
print("one sector at a random place: %.2f ms (mean of %d reads)" % (cost * 1000, len(reads)))
EOF

python3 -c "import sys; sys.exit(0 if $kovra_time <= 1.2 * $flac_time else 1)" ||
  { echo "kovra takes more than 1.2 times flac plus the copies" >&2; exit 1; }
