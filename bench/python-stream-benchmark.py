#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the Python package's disc stream against the same C call through bare
ctypes and against plain reads of the ISO image, 64 KiB at a time.

    KOVRA_LIBRARY=build/libkovra.so PYTHONPATH=python bench/python-stream-benchmark.py [MIB]

A MODE1/2048 image of MIB MiB (default 64) is written to TMPDIR, beside its
ISO image (the same bytes). The three loops read the whole stream into one
preallocated buffer of 64 KiB and take turns in rounds, so that each ratio
is measured under the load that all saw: the medians of the rounds' times
are printed, and the stream's ratio to bare ctypes, which should stay within
1.15. Exit status 0 whatever the ratios: the table is the result.
"""

import ctypes
import os
import statistics
import sys
import tempfile
import time

import kovra
from kovra import _library

CHUNK = 64 * 1024
ROUNDS = 15


def stream_loop(image, buffer):
    with image.stream() as stream:
        while stream.readinto(buffer):
            pass


def ctypes_loop(library, handle, target, media_size):
    error = ctypes.c_void_p()
    offset = 0
    while offset < media_size:
        count = library.kovra_handle_read_buffer_at_offset(handle, target, CHUNK, offset, ctypes.byref(error))
        if count <= 0:
            break
        offset += count


def file_loop(path, buffer):
    with open(path, "rb", buffering=0) as iso:
        while iso.readinto(buffer):
            pass


def main():
    mebibytes = int(sys.argv[1]) if len(sys.argv) > 1 else 64
    with tempfile.TemporaryDirectory(prefix="kovra-python-bench-") as directory:
        iso = os.path.join(directory, "disc.iso")
        with open(iso, "wb") as data:
            block = bytes(range(256)) * (1024 * 1024 // 256)
            for _ in range(mebibytes):
                data.write(block)
        cue = os.path.join(directory, "disc.cue")
        with open(cue, "w") as sheet:
            sheet.write('FILE "disc.iso" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')

        library = _library.load()
        handle = ctypes.c_void_p()
        library.kovra_handle_initialize(ctypes.byref(handle), None)
        wide = ctypes.create_string_buffer((cue + "\0").encode("utf-16-le"))
        library.kovra_handle_open_wide(handle, wide, 1, None)
        library.kovra_handle_open_data_files(handle, None)
        target = (ctypes.c_char * CHUNK)()
        buffer = bytearray(CHUNK)
        with kovra.open(cue) as image:
            media_size = image.media_size
            loops = {
                "Image.stream().readinto": lambda: stream_loop(image, buffer),
                "bare ctypes": lambda: ctypes_loop(library, handle, target, media_size),
                "file readinto": lambda: file_loop(iso, buffer),
            }
            times = {name: [] for name in loops}
            for _ in range(ROUNDS):
                for name, loop in loops.items():
                    start = time.perf_counter()
                    loop()
                    times[name].append(time.perf_counter() - start)
        library.kovra_handle_free(ctypes.byref(handle), None)

    medians = {name: statistics.median(values) for name, values in times.items()}
    print("%d MiB in reads of 64 KiB, median of %d rounds" % (mebibytes, ROUNDS))
    for name, median in medians.items():
        print("  %-24s %8.2f ms  %5.2fx the file reads" % (name, median * 1000, median / medians["file readinto"]))
    ratio = medians["Image.stream().readinto"] / medians["bare ctypes"]
    print("stream / bare ctypes: %.2f (target: at most 1.15)" % ratio)


if __name__ == "__main__":
    main()
