#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares kovra's per-track commands with Debian's bchunk and chdman (from
# mame-tools) on a mixed-mode disc made here: a MODE1/2352 track holding a
# small ISO 9660 file system, then three audio tracks with 2-second INDEX 00
# pregaps, stored once as one BIN and once as one BIN per track cut at INDEX
# 00.
#
#   - bchunk -w on the single BIN against `kovra extract --gaps none` on both
#     forms: bchunk leaves pregaps out, so the ISO image and the samples of
#     each WAV file must be equal;
#   - `chdman extractcd` of a CHD made from the per-track form against the
#     BIN that `kovra merge` writes from the same form.
#
#     scripts/compare-track-tools.sh [BUILD_DIRECTORY]     (default: build)
#
# Installs bchunk and mame-tools when they are missing. Prints one line per
# comparison and exits with status 1 when one differs. CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kovra="$(pwd)/$build/kovra"
[ -x "$kovra" ] || { echo "no kovra tool at $kovra; build first" >&2; exit 1; }

missing=()
command -v bchunk >/dev/null || missing+=(bchunk)
command -v chdman >/dev/null || missing+=(mame-tools)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kovra-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PYTHON'
import os, sys
sys.path.insert(0, "examples")
import make_sample_image as image

directory = sys.argv[1]
blocks = image.iso9660_blocks("KOVRA_COMPARE", [("README.TXT", b"a mixed-mode disc\n" * 200)],
                              minimum_blocks=300)
files = [b"".join(image.mode1_sector(s, block) for s, block in enumerate(blocks))]
for number, seconds in enumerate((3, 2, 4)):
    files.append(image.audio_sectors(150 + seconds * 75, frequency=300.0 + 100 * number))

def write(name, contents):
    with open(os.path.join(directory, name), "wb") as output:
        output.write(contents)

write("single.bin", b"".join(files))
single = ['FILE "single.bin" BINARY', "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00"]
split = ['FILE "split (Track 1).bin" BINARY', "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00"]
write("split (Track 1).bin", files[0])
start = len(files[0]) // image.RAW_SECTOR_SIZE
for number, contents in enumerate(files[1:], 2):
    write("split (Track %d).bin" % number, contents)
    single += ["  TRACK %02d AUDIO" % number, "    INDEX 00 " + image.msf(start),
               "    INDEX 01 " + image.msf(start + 150)]
    split += ['FILE "split (Track %d).bin" BINARY' % number, "  TRACK %02d AUDIO" % number,
              "    INDEX 00 00:00:00", "    INDEX 01 00:02:00"]
    start += len(contents) // image.RAW_SECTOR_SIZE
write("single.cue", "".join(line + "\r\n" for line in single).encode())
write("split.cue", "".join(line + "\r\n" for line in split).encode())
PYTHON

status=0
same() {
  # same LABEL FILE FILE: equal bytes, or a failing line.
  if cmp -s "$2" "$3"; then
    echo "same:    $1"
  else
    echo "differs: $1"
    status=1
  fi
}
# The samples of a WAV file: everything after its data chunk's header.
samples() {
  python3 - "$1" "$2" <<'PYTHON'
import sys, wave
with wave.open(sys.argv[1], "rb") as sound, open(sys.argv[2], "wb") as output:
    output.write(sound.readframes(sound.getnframes()))
PYTHON
}

cd "$work"
bchunk -w single.bin single.cue bchunk >/dev/null
for form in single split; do
  mkdir "kovra-$form"
  "$kovra" extract --quiet --gaps none -d "kovra-$form" "$form.cue" >/dev/null
  same "bchunk's ISO of track 1 and kovra extract's from the $form form" \
    bchunk01.iso "kovra-$form/$form (Track 1).iso"
  for number in 2 3 4; do
    samples "bchunk0$number.wav" "bchunk0$number.pcm"
    samples "kovra-$form/$form (Track $number).wav" "kovra-$form/$number.pcm"
    same "bchunk's samples of track $number and kovra extract --gaps none's from the $form form" \
      "bchunk0$number.pcm" "kovra-$form/$number.pcm"
  done
done

chdman createcd -i split.cue -o split.chd >/dev/null 2>&1
chdman extractcd -i split.chd -o chdman.cue -ob chdman.bin >/dev/null 2>&1
"$kovra" merge --quiet split.cue -o merged.cue >/dev/null
same "chdman extractcd's BIN of a CHD of the split form and kovra merge's" chdman.bin merged.bin
exit $status
