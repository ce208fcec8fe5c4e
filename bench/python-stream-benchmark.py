#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the Python package's disc stream against the same C call through bare
ctypes and against plain reads of the ISO image, 64 KiB at a time.

    KOVRA_LIBRARY=build/libkovra.so PYTHONPATH=python \\
        bench/python-stream-benchmark.py [MIB] [--rounds N] [--cpus 8-14]

A MODE1/2048 image of MIB MiB (default 64) is written to TMPDIR, beside its
ISO image (the same bytes). Each loop reads the whole stream in calls of
64 KiB into a buffer of 64 KiB made before it starts: the stream into a
bytearray, bare ctypes into a ctypes array with the function and the error
reference looked up once (the cheapest form of the call), the file into a
bytearray. The loops take turns in rounds, in the opposite order every other
round, so that each round's ratio of the stream to bare ctypes compares
loops that ran side by side under the same load. Printed: the median time of
each loop, the median of the rounds' ratios with its quartiles and extremes
(the spread says how noisy the machine was), which should stay within 1.15,
and what the stream adds to each call. --cpus pins the process to a list of
cores. Exit status 0 whatever the ratios: the table is the result.
"""

import argparse
import ctypes
import os
import statistics
import tempfile
import time

import kovra
from kovra import _library

CHUNK = 64 * 1024


def stream_loop(image, buffer):
    with image.stream() as stream:
        while stream.readinto(buffer):
            pass


def ctypes_loop(read, handle, target, error_reference, media_size):
    offset = 0
    while offset < media_size:
        count = read(handle, target, CHUNK, offset, error_reference)
        if count <= 0:
            break
        offset += count


def file_loop(path, buffer):
    with open(path, "rb", buffering=0) as iso:
        while iso.readinto(buffer):
            pass


def cpu_list(text):
    """The cores of a list such as "8-14" or "0,2,4-6"."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def write_image(directory, mebibytes):
    iso = os.path.join(directory, "disc.iso")
    with open(iso, "wb") as data:
        block = bytes(range(256)) * (1024 * 1024 // 256)
        for _ in range(mebibytes):
            data.write(block)
    cue = os.path.join(directory, "disc.cue")
    with open(cue, "w") as sheet:
        sheet.write('FILE "disc.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
    return iso, cue


def run(iso, cue, rounds):
    """The times of each loop, one per round, in seconds."""
    library = _library.load()
    handle = ctypes.c_void_p()
    library.kovra_handle_initialize(ctypes.byref(handle), None)
    try:
        wide = ctypes.create_string_buffer((cue + "\0").encode("utf-16-le"))
        if library.kovra_handle_open_wide(handle, wide, 1, None) != 1:
            raise SystemExit("cannot open %s" % cue)
        if library.kovra_handle_open_data_files(handle, None) != 1:
            raise SystemExit("cannot open the data file of %s" % cue)
        read = library.kovra_handle_read_buffer_at_offset
        error = ctypes.c_void_p()
        error_reference = ctypes.byref(error)
        target = (ctypes.c_char * CHUNK)()
        buffer = bytearray(CHUNK)
        with kovra.open(cue) as image:
            media_size = image.media_size
            loops = [
                ("Image.stream().readinto", lambda: stream_loop(image, buffer)),
                ("bare ctypes", lambda: ctypes_loop(read, handle, target, error_reference, media_size)),
                ("file readinto", lambda: file_loop(iso, buffer)),
            ]
            times = {name: [] for name, _ in loops}
            for round_number in range(rounds):
                for name, loop in loops if round_number % 2 == 0 else reversed(loops):
                    start = time.perf_counter()
                    loop()
                    times[name].append(time.perf_counter() - start)
    finally:
        library.kovra_handle_free(ctypes.byref(handle), None)
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mebibytes", nargs="?", type=int, default=64, help="size of the image (default 64)")
    parser.add_argument("--rounds", type=int, default=41, help="rounds of the three loops (default 41)")
    parser.add_argument("--cpus", type=cpu_list, help="cores to run on, such as 8-14")
    arguments = parser.parse_args()
    if arguments.cpus:
        os.sched_setaffinity(0, arguments.cpus)
    with tempfile.TemporaryDirectory(prefix="kovra-python-bench-") as directory:
        iso, cue = write_image(directory, arguments.mebibytes)
        times = run(iso, cue, arguments.rounds)

    stream, bare, file = times["Image.stream().readinto"], times["bare ctypes"], times["file readinto"]
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(
        "%d MiB in reads of 64 KiB, %d rounds, load average %.1f"
        % (arguments.mebibytes, arguments.rounds, os.getloadavg()[0])
    )
    for name, median in medians.items():
        print("  %-24s %8.2f ms  %5.2fx the file reads" % (name, median * 1000, median / medians["file readinto"]))
    ratios = sorted(s / b for s, b in zip(stream, bare))
    quartiles = statistics.quantiles(ratios, n=4)
    print(
        "stream / bare ctypes per round: median %.3f, quartiles %.3f-%.3f, range %.3f-%.3f (target: at most 1.15)"
        % (statistics.median(ratios), quartiles[0], quartiles[2], ratios[0], ratios[-1])
    )
    calls = arguments.mebibytes * 1024 * 1024 // CHUNK
    print(
        "the stream's cost beyond bare ctypes: median %.0f ns a call; bare ctypes / file reads per round: median %.3f"
        % (statistics.median((s - b) / calls * 1e9 for s, b in zip(stream, bare)),
           statistics.median(b / f for b, f in zip(bare, file)))
    )


if __name__ == "__main__":
    main()
