#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and runs each for a short while from its
# seed corpus: the cue sheet parser and its lenient reading (fuzz/corpus), the
# whole read path over memory and the whole read path through files (the
# seeds that kovra_make_read_seeds writes, and fuzz/read_corpus), the tool's
# commands (fuzz/tool_corpus) and its datafile reader (fuzz/datafile_corpus,
# with fuzz/datafile.dict; the others take fuzz/cue.dict). First checks that
# the cue dictionary holds every keyword of the scanner and every file and
# track type.
#   scripts/fuzz-smoke.sh [seconds per target (60)] [build directory (build-fuzz)]
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour;
# the input that caused it is left in the build directory as crash-* / leak-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
# An absolute path: the tool's target runs its commands in a directory of its
# own, and the fuzzer writes crash inputs there by this path.
mkdir -p "$build" && build=$(cd "$build" && pwd)

# The scanner's keyword rules ("CATALOG", {REM_GAP}"LEAD-OUT") and the names
# of the parser's type tables ({"AUDIO", ...}).
keywords=$( (sed -n 's/^\({REM_GAP}\)\?"\([A-Z][^"]*\)".*/\2/p' "$root/kovra/cue/cue_scanner.l"
             sed -n 's/^ *{"\([^"]*\)", KOVRA_.*/\1/p' "$root/kovra/cue/cue_parser_state.cpp") | sort -u)
missing=0
for keyword in $keywords; do
  if ! grep -qF "\"$keyword\"" "$root/fuzz/cue.dict"; then
    echo "fuzz/cue.dict lacks the keyword $keyword"; missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_FUZZ=ON -DKOVRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kovra_cue_parser_fuzz kovra_cue_lenient_fuzz kovra_read_path_fuzz \
  kovra_file_io_fuzz kovra_tool_options_fuzz kovra_datafile_fuzz kovra_make_read_seeds

seeds="$build/read-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
"$build/fuzz/kovra_make_read_seeds" "$seeds"

# Leaks inside the libraries that the targets call are left to them.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# New inputs go into a scratch corpus; the seeds stay untouched.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Standard error is closed for the parse's syntax error lines (standard output
# too for the tool's reports, mask=3); the fuzzer and the sanitizers keep
# reporting through their own copy of it.
run() {
  local target=$1
  shift
  mkdir -p "$corpus/$target"
  "$build/fuzz/$target" "$corpus/$target" "$@" \
    -dict="$root/fuzz/${dictionary:-cue}.dict" -max_total_time="$seconds" -timeout=10 \
    -close_fd_mask="${mask:-2}" -print_final_stats=1 -artifact_prefix="$build/"
}
run kovra_cue_parser_fuzz "$root/fuzz/corpus"
run kovra_cue_lenient_fuzz "$root/fuzz/corpus"
run kovra_read_path_fuzz "$seeds" "$root/fuzz/read_corpus"
run kovra_file_io_fuzz "$seeds" "$root/fuzz/read_corpus"
mask=3 run kovra_tool_options_fuzz "$root/fuzz/tool_corpus"
dictionary=datafile run kovra_datafile_fuzz "$root/fuzz/datafile_corpus"
