#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short while from its
# seed corpus: the cue sheet parser (fuzz/corpus) and the whole read path
# (fuzz/read_corpus).
#   scripts/fuzz-smoke.sh [seconds (60)] [build directory (build-fuzz)]
# Exits non-zero when the fuzzer finds a crash, a leak or undefined behaviour;
# the input that caused it is left in the build directory as crash-* / leak-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_FUZZ=ON -DKOVRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kovra_cue_parser_fuzz kovra_read_path_fuzz

# New inputs go into a scratch corpus; the seeds stay untouched.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Standard error is closed for the parse's syntax error lines; the fuzzer and
# the sanitizers keep reporting through their own copy of it.
run() {
  local target=$1 seeds=$2
  mkdir -p "$corpus/$target"
  "$build/fuzz/$target" "$corpus/$target" "$root/fuzz/$seeds" \
    -dict="$root/fuzz/cue.dict" -max_total_time="$seconds" -timeout=10 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$build/"
}
run kovra_cue_parser_fuzz corpus
run kovra_read_path_fuzz read_corpus
