#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the read path benchmarks (bench/read_path_benchmark.cpp) and prints
# each case as a ratio to its baseline, measured in the same run: the
# repetitions of all cases are interleaved in random order, and the ratios
# are those of the medians (and of the fastest runs). A target column says
# what each ratio should stay within.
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
"$benchmarks" --benchmark_filter='^(WholeStream|RandomSectors|FortyFiles)' \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false --benchmark_out="$results" \
  --benchmark_out_format=json >/dev/null

python3 - "$results" <<'PYTHON'
import json, statistics, sys

runs = {}
memory = {}
for entry in json.load(open(sys.argv[1]))["benchmarks"]:
    if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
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
print("Peak memory added by the reads, the caller's buffer aside (MiB, largest of the runs):")
for name in sorted(memory):
    print("  %-32s %6.2f" % (name, max(memory[name])))
PYTHON
