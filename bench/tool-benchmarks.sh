#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the kovra tool beside its baselines, in one run, and prints the
# ratios as a table:
#
# - `kovra read -o OUT` against the ideal loop writing the same ISO image
#   (build/bench/kovra_ideal_read), Debian's bchunk and libcdio's cd-read, on
#   single-track MODE1/2352, MODE2/2352, MODE2/2336 and MODE1/2048 images of
#   300 MB; the runs of the four programs take turns, the medians count, and
#   every output is compared with kovra's (cmp);
# - `kovra info` start-up against `cd-info` on the sample image;
# - the peak resident memory of `kovra read` on images of 100 MB and 1 GB, as
#   GNU time (package time) reports it.
#
#     bench/tool-benchmarks.sh [BUILD_DIRECTORY]     (default: build)
#
# The build directory must be configured with -DKOVRA_BUILD_BENCHMARKS=ON.
# KOVRA_BENCH_MB sets the image size (default 300), KOVRA_BENCH_RUNS the runs
# of each program (default 5). Images and outputs go to /dev/shm (tmpfs), or
# to TMPDIR where there is none. bchunk and cd-read (package libcdio-utils)
# are installed when missing; a peer that cannot be installed is left out of
# the table; so is the memory without GNU time. Exit status 0 whatever the
# ratios: the table is the result.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for program in "$build/kovra" "$build/bench/kovra_ideal_read"; do
  [ -x "$program" ] || {
    echo "no $program; configure with -DKOVRA_BUILD_BENCHMARKS=ON and build first" >&2
    exit 1
  }
done

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v bchunk >/dev/null || missing+=(bchunk)
command -v cd-read >/dev/null || missing+=(libcdio-utils)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null ||
    echo "cannot install ${missing[*]}; left out of the table" >&2
fi

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kovra-tool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$work" "${KOVRA_BENCH_MB:-300}" "${KOVRA_BENCH_RUNS:-5}" <<'PYTHON'
import hashlib, os, shutil, statistics, subprocess, sys, time

build, work, megabytes, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
kovra = os.path.abspath(os.path.join(build, "kovra"))
ideal = os.path.abspath(os.path.join(build, "bench", "kovra_ideal_read"))
sample = os.path.abspath(os.path.join("examples", "sample.cue"))

SYNC = b"\x00" + b"\xff" * 10 + b"\x00"
SUB_HEADER = bytes([0, 0, 8, 0, 0, 0, 8, 0])  # form 1 data, the same four bytes twice
# A few distinct blocks of user data, stamped with the sector number; the
# error codes stay zero, as checking them is no part of any of the programs.
BLOCKS = [hashlib.sha256(b"%d" % n).digest() * 64 for n in range(61)]


def bcd(value):
    return (value // 10) * 16 + value % 10


def header(sector, mode):
    minutes, rest = divmod(sector + 150, 75 * 60)
    seconds, frames = divmod(rest, 75)
    return bytes([bcd(minutes), bcd(seconds), bcd(frames), mode])


# Layout: (cue sheet keyword, stored sector maker, cd-read mode)
LAYOUTS = {
    "MODE1/2352": (lambda s, d: SYNC + header(s, 1) + d + bytes(288), "m1f1"),
    "MODE2/2352": (lambda s, d: SYNC + header(s, 2) + SUB_HEADER + d + bytes(280), "m2f1"),
    "MODE2/2336": (lambda s, d: SUB_HEADER + d + bytes(280), "m2f1"),
    "MODE1/2048": (lambda s, d: d, "m1f1"),
}
STORED_SIZE = {"MODE1/2352": 2352, "MODE2/2352": 2352, "MODE2/2336": 2336, "MODE1/2048": 2048}


def make_image(directory, keyword, sectors):
    os.makedirs(directory, exist_ok=True)
    stored = LAYOUTS[keyword][0]
    with open(os.path.join(directory, "bench.bin"), "wb") as output:
        for first in range(0, sectors, 4096):
            output.write(b"".join(
                stored(s, s.to_bytes(4, "little") + BLOCKS[s % 61][4:])
                for s in range(first, min(first + 4096, sectors))))
    with open(os.path.join(directory, "bench.cue"), "w") as output:
        output.write('FILE "bench.bin" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\n' % keyword)


def timed(command, directory):
    """Runs command in directory with its output thrown away; returns the
    seconds it took."""
    null = os.open(os.devnull, os.O_WRONLY)
    previous = os.getcwd()
    os.chdir(directory)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                            (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(previous)
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed" % " ".join(command))
    return elapsed


def peak_memory(command, directory):
    """The peak resident memory of command in KiB. GNU time measures it: a
    child of this large process would count the parent's memory as its own."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], cwd=directory,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(result.stderr.split()[-1])


def available(program):
    return shutil.which(program) is not None


table = []  # (measure, value, baseline, ratio text, target text, met: True, False or None)


def add(measure, value, baseline, ratio, target, met):
    table.append((measure, value, baseline, ratio, target, met))


sectors = megabytes * 1000 * 1000 // 2352
for keyword in LAYOUTS:
    directory = os.path.join(work, keyword.replace("/", "_"))
    make_image(directory, keyword, sectors)
    layout = keyword.split("/")[0].lower() + "_" + keyword.split("/")[1]
    mode = LAYOUTS[keyword][1]
    programs = {
        "ideal": [ideal, layout, "bench.bin", "ideal.iso"],
        "kovra": [kovra, "read", "--no-progress", "-o", "kovra.iso", "bench.cue"],
    }
    if available("bchunk"):
        programs["bchunk"] = ["bchunk", "bench.bin", "bench.cue", "bchunk"]
    if available("cd-read"):
        programs["cd-read"] = ["cd-read", "--no-header", "-c", "bench.cue", "-m", mode, "-s", "0",
                               "-n", str(sectors), "-o", "cd-read.iso"]
    outputs = {"ideal": "ideal.iso", "kovra": "kovra.iso", "bchunk": "bchunk01.iso",
               "cd-read": "cd-read.iso"}
    seconds = {name: [] for name in programs}
    with open(os.path.join(directory, "bench.bin"), "rb") as image:
        while image.read(1 << 24):  # into the page cache
            pass
    for run in range(runs):
        for name, command in programs.items():
            for leftover in os.listdir(directory):
                if leftover.startswith(os.path.splitext(outputs[name])[0][:5]):
                    os.remove(os.path.join(directory, leftover))
            seconds[name].append(timed(command, directory))
        if run + 1 < runs:
            continue
        kovra_output = os.path.join(directory, outputs["kovra"])
        same = {}
        for name in programs:
            path = os.path.join(directory, outputs[name])
            same[name] = os.path.exists(path) and subprocess.run(
                ["cmp", "-s", path, kovra_output]).returncode == 0
    median = {name: statistics.median(values) * 1000 for name, values in seconds.items()}
    size = os.path.getsize(os.path.join(directory, outputs["kovra"]))
    add("read -o %s (%d MB ISO)" % (keyword, size // 1000000), "kovra %.0f ms" % median["kovra"],
        "ideal %.0f ms%s" % (median["ideal"], "" if same["ideal"] else " OUTPUT DIFFERS"),
        "%.2fx" % (median["kovra"] / median["ideal"]), "<= 1.00x",
        median["kovra"] <= median["ideal"] and same["ideal"])
    for peer, target in (("bchunk", 1.5), ("cd-read", 2.0)):
        if peer not in programs:
            continue
        note = "" if same[peer] else " (its output differs: no comparison)"
        add("", "", "%s %.0f ms%s" % (peer, median[peer], note),
            "%.2fx faster" % (median[peer] / median["kovra"]), ">= %.1fx faster" % target,
            median[peer] / median["kovra"] >= target if same[peer] else None)
    shutil.rmtree(directory)

# Start-up: kovra info against cd-info on the sample image, turn about.
if available("cd-info"):
    starts = {"kovra": [], "cd-info": []}
    commands = {"kovra": [kovra, "info", sample], "cd-info": ["cd-info", "-c", sample]}
    for run in range(300):
        for name, command in commands.items():
            starts[name].append(timed(command, work))
    kovra_start = statistics.median(starts["kovra"]) * 1000
    cd_info_start = statistics.median(starts["cd-info"]) * 1000
    add("info start-up (sample image)", "kovra %.2f ms" % kovra_start,
        "cd-info %.2f ms" % cd_info_start, "%.2fx" % (kovra_start / cd_info_start), "<= 1.20x",
        kovra_start / cd_info_start <= 1.2)

# Peak memory of kovra read: a 100 MB image, and the same data ten times.
if os.access("/usr/bin/time", os.X_OK):
    directory = os.path.join(work, "memory")
    make_image(directory, "MODE1/2352", 100 * 1000 * 1000 // 2352)
    image = os.path.join(directory, "bench.bin")
    peaks = {}
    for label, copies in (("100 MB", 1), ("1 GB", 10)):
        if copies > 1:
            shutil.copyfile(image, image + ".one")
            with open(image, "ab") as output:
                for _ in range(copies - 1):
                    with open(image + ".one", "rb") as one:
                        shutil.copyfileobj(one, output, 1 << 24)
            os.remove(image + ".one")
        peaks[label] = max(peak_memory([kovra, "read", "--no-progress", "-o", os.devnull,
                                        "bench.cue"], directory) for _ in range(3))
    add("read peak RSS", "1 GB: %d KiB" % peaks["1 GB"], "100 MB: %d KiB" % peaks["100 MB"],
        "%.2fx" % (peaks["1 GB"] / peaks["100 MB"]), "independent of size",
        peaks["1 GB"] <= peaks["100 MB"] * 1.05)
    shutil.rmtree(directory)

widths = [max(len(row[column]) for row in table + [("measure", "kovra", "baseline", "ratio",
                                                       "target", "")]) for column in range(5)]
print("  ".join(title.ljust(width) for title, width in
                zip(("measure", "kovra", "baseline", "ratio", "target"), widths)) + "  result")
for row in table:
    print("  ".join(value.ljust(width) for value, width in zip(row[:5], widths)) + "  " +
          {True: "met", False: "NOT MET", None: "n/a"}[row[5]])
PYTHON
