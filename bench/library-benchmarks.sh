#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the read path benchmarks (bench/read_path_benchmark.cpp) and prints
# each case as a ratio to its baseline, measured in the same run: the
# repetitions of all cases are interleaved in random order, and the ratios
# are those of the medians (and of the fastest runs). A target column says
# what each ratio should stay within.
#
# On a shared machine the load changes from one benchmark to the next and
# those ratios swing by a fifth. A second table holds the paired
# measurements: inside one benchmark the case and its baseline take turns in
# blocks of a few milliseconds, so that each ratio is measured under the
# load that both saw; it gives the median of the pairs' ratios over the
# repetitions, and their range.
#
# The 16 MiB and 256 MiB buffers are set beside two baselines: the ideal
# loop copying into its 1 MiB buffer, and the ideal loop copying into a
# buffer of the caller's size. The second is the fair one: user data written
# to 16 MiB or 256 MiB of memory leaves the cache, and storing it costs the
# same in any program, so only that baseline pays what the caller's buffer
# size costs the case.
#
#     bench/library-benchmarks.sh [BUILD_DIRECTORY]     (default: build)
#
# The build directory must be configured with -DKOVRA_BUILD_BENCHMARKS=ON.
# KOVRA_BENCH_REPETITIONS sets the number of repetitions (default 7). The
# images (about 400 MB) are written to TMPDIR. Exit status 0 whatever the
# ratios: the table is the result.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
benchmarks="$build/bench/kovra_benchmarks"
repetitions=${KOVRA_BENCH_REPETITIONS:-7}
[ -x "$benchmarks" ] || {
  echo "no $benchmarks; configure with -DKOVRA_BUILD_BENCHMARKS=ON and build first" >&2
  exit 1
}

results=$(mktemp "${TMPDIR:-/tmp}/kovra-benchmarks.XXXXXX.json")
trap 'rm -f "$results"' EXIT
"$benchmarks" --benchmark_filter='^(WholeStream|RandomSectors|FortyFiles|Paired)' \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false --benchmark_out="$results" \
  --benchmark_out_format=json >/dev/null

python3 - "$results" <<'PYTHON'
import json, statistics, sys

runs = {}
memory = {}
paired = {}
for entry in json.load(open(sys.argv[1]))["benchmarks"]:
    if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
        continue
    if "ratio" in entry:
        name = entry["run_name"].removesuffix("/manual_time")
        paired.setdefault(name, []).append(entry)
        continue
    name = entry["run_name"].removesuffix("/real_time")
    runs.setdefault(name, []).append(entry["real_time"])
    if "extra_MiB" in entry:
        memory.setdefault(name, []).append(entry["extra_MiB"])

# (case, baseline, target ratio or None)
rows = [
    ("WholeStream/kovra_2KiB", "WholeStream/ideal", 1.5),
    ("WholeStream/kovra_64KiB", "WholeStream/ideal", 1.1),
    ("WholeStream/kovra_1MiB", "WholeStream/ideal", 1.1),
    ("WholeStream/kovra_16MiB", "WholeStream/ideal", 1.1),
    ("WholeStream/kovra_16MiB", "WholeStream/ideal_into_16MiB", 1.1),
    ("WholeStream/kovra_256MiB", "WholeStream/ideal", 1.1),
    ("WholeStream/kovra_256MiB", "WholeStream/ideal_into_256MiB", 1.1),
    ("RandomSectors/kovra", "RandomSectors/pread_copy", 1.25),
    ("FortyFilesStream/one_open_file", "FortyFilesStream/no_limit", None),
    ("FortyFilesRandom/one_open_file", "FortyFilesRandom/no_limit", None),
]
print("%-32s %-30s %9s %9s %8s %8s %7s" % ("case", "baseline", "case ms", "base ms", "ratio",
                                            "fastest", "target"))
for case, baseline, target in rows:
    if case not in runs or baseline not in runs:
        print("%-32s %-30s missing" % (case, baseline))
        continue
    median, base = statistics.median(runs[case]), statistics.median(runs[baseline])
    ratio, fastest = median / base, min(runs[case]) / min(runs[baseline])
    verdict = "" if target is None else ("%.2fx %s" % (target, "met" if ratio <= target else "NOT MET"))
    print("%-32s %-30s %9.1f %9.1f %7.2fx %7.2fx  %s" % (case, baseline, median, base, ratio,
                                                          fastest, verdict))
print()
print("Paired: case and baseline alternating in blocks of a few ms inside one benchmark")
print("%-32s %-30s %9s %9s %8s %15s %7s" % ("case", "baseline", "case ms", "base ms", "ratio",
                                            "range", "target"))
paired_rows = [
    ("Paired/WholeStream_2KiB", "WholeStream 2 KiB", "ideal loop", 1.5),
    ("Paired/WholeStream_64KiB", "WholeStream 64 KiB", "ideal loop", 1.1),
    ("Paired/RandomSectors", "RandomSectors", "pread + copy", 1.25),
]
for name, case, baseline, target in paired_rows:
    if name not in paired:
        print("%-32s %-30s missing" % (case, baseline))
        continue
    ratios = [entry["ratio"] for entry in paired[name]]
    ratio = statistics.median(ratios)
    print("%-32s %-30s %9.2f %9.2f %7.2fx %6.2f - %5.2fx  %.2fx %s" % (
        case, baseline, statistics.median(entry["case_ms"] for entry in paired[name]),
        statistics.median(entry["baseline_ms"] for entry in paired[name]), ratio, min(ratios),
        max(ratios), target, "met" if ratio <= target else "NOT MET"))
print("(case ms and base ms: one block of 16 MiB of the stream, or of 5000 reads)")
print()
print("Peak memory added by the reads, the caller's buffer aside (MiB, largest of the runs):")
for name in sorted(memory):
    print("  %-32s %6.2f" % (name, max(memory[name])))
PYTHON
