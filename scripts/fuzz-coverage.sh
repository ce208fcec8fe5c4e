#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang's source-based coverage, runs each once
# over its corpus and reports the line coverage per source file with
# llvm-cov, of the version of the clang that builds them (llvm-profdata-N and
# llvm-cov-N where installed, else the unversioned tools).
#   scripts/fuzz-coverage.sh [build directory (build-fuzz-coverage)] [parser corpus] [read corpus] [file IO corpus] [tool corpus] [datafile corpus]
# The corpora default to the committed seeds (fuzz/corpus for the parser and
# its lenient reading; for the read path targets the seeds that
# kovra_make_read_seeds writes and fuzz/read_corpus; fuzz/tool_corpus for the
# tool's target, fuzz/datafile_corpus for the datafile reader's);
# pass the directories of a longer run to measure what it reached. The
# merged profile and the report are left in the build directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz-coverage}
parser_corpus=${2:-$root/fuzz/corpus}
read_corpus=${3:-}
file_io_corpus=${4:-}
tool_corpus=${5:-$root/fuzz/tool_corpus}
datafile_corpus=${6:-$root/fuzz/datafile_corpus}
# The profile format follows clang's version; Debian installs the tools of
# each version with its number, and the default version's without one.
clang_major=$(clang -dumpversion | cut -d. -f1)
llvm_tool() {
  if command -v "$1-$clang_major" >/dev/null; then echo "$1-$clang_major"; else echo "$1"; fi
}
profdata=${LLVM_PROFDATA:-$(llvm_tool llvm-profdata)}
cov=${LLVM_COV:-$(llvm_tool llvm-cov)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOVRA_FUZZ=ON -DKOVRA_FUZZ_COVERAGE=ON -DKOVRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target kovra_cue_parser_fuzz kovra_cue_lenient_fuzz kovra_read_path_fuzz \
  kovra_file_io_fuzz kovra_tool_options_fuzz kovra_datafile_fuzz kovra_make_read_seeds

seeds="$build/read-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
# The seed maker is instrumented too; its profile stays out of the report.
LLVM_PROFILE_FILE="$build/make-read-seeds.profraw" "$build/fuzz/kovra_make_read_seeds" "$seeds"
read_corpora=("$seeds" "$root/fuzz/read_corpus")
if [ -n "$read_corpus" ]; then read_corpora+=("$read_corpus"); fi
file_io_corpora=("$seeds" "$root/fuzz/read_corpus")
if [ -n "$file_io_corpus" ]; then file_io_corpora+=("$file_io_corpus"); fi

profiles="$build/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
# Each input once (-runs=0 runs the corpus and stops); the profile of every
# process goes into its own file.
measure() {
  local target=$1
  shift
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$build/fuzz/$target" -runs=0 \
    -close_fd_mask=3 -timeout=30 "$@" >/dev/null 2>&1
}
measure kovra_cue_parser_fuzz "$parser_corpus"
measure kovra_cue_lenient_fuzz "$parser_corpus"
measure kovra_read_path_fuzz "${read_corpora[@]}"
measure kovra_file_io_fuzz "${file_io_corpora[@]}"
measure kovra_tool_options_fuzz "$tool_corpus"
measure kovra_datafile_fuzz "$datafile_corpus"

"$profdata" merge -sparse "$profiles"/*.profraw -o "$build/fuzz.profdata"
# The library's files as the four library targets reach them, then the
# tool's files as its own target reaches them, and the datafile reader's as
# its target reaches them.
"$cov" report -instr-profile="$build/fuzz.profdata" \
  "$build/fuzz/kovra_read_path_fuzz" -object "$build/fuzz/kovra_file_io_fuzz" \
  -object "$build/fuzz/kovra_cue_parser_fuzz" -object "$build/fuzz/kovra_cue_lenient_fuzz" \
  -ignore-filename-regex='(/fuzz/|/tests/|/cli/|/build[^/]*/)' -show-region-summary=false \
  -show-functions=false | sed "s|$root/||" | tee "$build/coverage.txt"
"$cov" report -instr-profile="$build/fuzz.profdata" "$build/fuzz/kovra_tool_options_fuzz" \
  -ignore-filename-regex='(/fuzz/|/tests/|/build[^/]*/|/kovra/|/support/)' -show-region-summary=false \
  -show-functions=false | sed "s|$root/||" | tee "$build/tool-coverage.txt"
"$cov" report -instr-profile="$build/fuzz.profdata" "$build/fuzz/kovra_datafile_fuzz" \
  "$root"/cli/datafile_{xml,xml_posix,match,sheet,report}.cpp -show-region-summary=false -show-functions=false |
  sed "s|$root/||" | tee "$build/datafile-coverage.txt"

# The line coverage of each group of files: the cue reader (kovra/cue), the
# read path (the rest of kovra/), the file IO (the IO handles and their pool
# in support/vorrel, the platform file in support/fennic), the library as a
# whole, and the datafile reader.
echo
awk '$1 ~ /^(kovra|support)\// {
       group = ""
       if ($1 ~ /^kovra\/cue\//) group = "cue reader"
       else if ($1 ~ /^kovra\//) group = "read path"
       else if ($1 ~ /^support\/(vorrel|fennic)\//) group = "file IO"
       if (group != "") { lines[group] += $5; missed[group] += $6 }
       lines["library"] += $5; missed["library"] += $6 }
     END { for (group in lines)
             printf "%-15s %6d lines %6d missed %6.2f %%\n", group, lines[group], missed[group],
                    100 * (lines[group] - missed[group]) / lines[group] }' "$build/coverage.txt" |
  sort | tee "$build/coverage-groups.txt"
awk '$1 == "TOTAL" { printf "%-15s %6d lines %6d missed %s\n", "datafile reader", $5, $6, $7 }' \
  "$build/datafile-coverage.txt" | tee -a "$build/coverage-groups.txt"
