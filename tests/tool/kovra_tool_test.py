#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of the kovra command-line tool, run on disc images that the tests
make in a temporary directory.

    kovra_tool_test.py --kovra PATH --library PATH [--sanitized] [unittest options]

--library names the shared library, whose getters the layout that `info`
prints is compared with (through ctypes; skipped with --sanitized, where the
instrumented library cannot be loaded into Python).
"""

import argparse
import ctypes
import fcntl
import hashlib
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
import unittest
import wave
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
import make_sample_image as image  # noqa: E402

SECTOR = 2048
KOVRA = None
LIBRARY = None
SANITIZED = False
MANUAL = None  # the built manual page, when the build makes one
COMPLETION = None  # the bash completion script
FLAC = False  # whether the build writes FLAC files


def open_descriptors(pid):
    """The open descriptors of a process and the files they name."""
    descriptors = {}
    for descriptor in os.listdir("/proc/%d/fd" % pid):
        try:
            descriptors[descriptor] = os.readlink("/proc/%d/fd/%s" % (pid, descriptor))
        except OSError:
            continue
    return descriptors


def user_data(sector):
    """Distinct 2048 bytes for each data sector."""
    return hashlib.sha256(b"sector %d" % sector).digest() * (SECTOR // 32)


def mode1_track(first_sector, count):
    """Raw MODE1 sectors with their EDC and ECC, and their user data."""
    sectors = range(first_sector, first_sector + count)
    raw = b"".join(image.mode1_sector(s, user_data(s)) for s in sectors)
    return raw, b"".join(user_data(s) for s in sectors)


def mode2_sector(sector, form, with_edc=True):
    """One raw MODE2 XA sector of the given form with its EDC (0 for none in
    form 2); the ECC area of form 1 stays zero, as verify checks only the EDC
    in mode 2."""
    submode = 0x28 if form == 2 else 0x08
    sub_header = bytes([1, 0, submode, 0]) * 2
    size = 2324 if form == 2 else 2048
    data = (user_data(sector) * 2)[:size]
    edc = image.edc(sub_header + data) if form == 1 or with_edc else 0
    body = sub_header + data + struct.pack("<I", edc)
    return (image.SYNC_PATTERN + image.sector_address(sector) + b"\x02" + body).ljust(
        image.RAW_SECTOR_SIZE, b"\x00"
    )


def run(*arguments, stdin=None, stdout=subprocess.PIPE, environment=None):
    return subprocess.run(
        [KOVRA, *arguments], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=120,
        check=False, env=None if environment is None else {**os.environ, **environment},
    )


def run_on_terminal(*arguments, columns=None):
    """Runs kovra with standard error on a pseudo-terminal (of columns cells
    when given); returns the exit status and everything the terminal
    received."""
    controller, terminal = pty.openpty()
    if columns is not None:
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    try:
        result = subprocess.run([KOVRA, *arguments], stderr=terminal, timeout=120, check=False)
        os.close(terminal)
        terminal = -1
        seen = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    finally:
        os.close(controller)
        if terminal >= 0:
            os.close(terminal)
    return result.returncode, seen


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="kovra-tool-test-")
        self.addCleanup(shutil.rmtree, self.directory)

    def path(self, name):
        return os.path.join(self.directory, name)

    def write(self, name, contents):
        # Names and texts are UTF-8 whatever the locale of the test run.
        if isinstance(contents, str):
            contents = contents.encode("utf-8")
        with open(self.path(name).encode("utf-8"), "wb") as output:
            output.write(contents)
        return self.path(name)

    def split_image(self):
        """A MODE1/2352 track of 30 sectors in data.bin and an AUDIO track of
        20 sectors in audio.bin; returns the cue sheet and the disc stream."""
        raw, expected = mode1_track(0, 30)
        self.write("data.bin", raw)
        self.write("audio.bin", image.audio_sectors(20))
        cue = self.write(
            "split.cue",
            'FILE "data.bin" BINARY\n'
            "  TRACK 01 MODE1/2352\n"
            "    INDEX 01 00:00:00\n"
            'FILE "audio.bin" BINARY\n'
            "  TRACK 02 AUDIO\n"
            "    INDEX 01 00:00:30\n",
        )
        return cue, expected + bytes(20 * SECTOR)

    def per_file_image(self):
        """A MODE1/2352 track of 30 sectors in track1.bin and an AUDIO track
        after a pregap of 150 sectors in track2.bin, each FILE's positions
        counting from the start of its data file; returns the cue sheet and
        the disc stream."""
        raw, expected = mode1_track(0, 30)
        self.write("track1.bin", raw)
        self.write("track2.bin", image.audio_sectors(170))
        cue = self.write(
            "per-file.cue",
            'FILE "track1.bin" BINARY\n'
            "  TRACK 01 MODE1/2352\n"
            "    INDEX 01 00:00:00\n"
            'FILE "track2.bin" BINARY\n'
            "  TRACK 02 AUDIO\n"
            "    INDEX 00 00:00:00\n"
            "    INDEX 01 00:02:00\n",
        )
        return cue, expected + bytes(170 * SECTOR)

    def merged_image(self):
        """One BIN holding a MODE1/2352 track of 30 sectors and three AUDIO
        tracks of 20 sectors, each after a pregap of 150 sectors; returns the
        cue sheet and the disc stream."""
        raw, expected = mode1_track(0, 30)
        self.write("merged.bin", raw + image.audio_sectors(3 * 170))
        lines = ['FILE "merged.bin" BINARY\n', "  TRACK 01 MODE1/2352\n", "    INDEX 01 00:00:00\n"]
        for number in range(3):
            start = 30 + number * 170
            lines += ["  TRACK %02d AUDIO\n" % (number + 2), "    INDEX 00 %s\n" % image.msf(start),
                      "    INDEX 01 %s\n" % image.msf(start + 150)]
        return self.write("merged.cue", "".join(lines)), expected + bytes(3 * 170 * SECTOR)

    def two_track_image(self, size):
        """One BIN holding the first size bytes of two MODE1/2352 tracks of 20
        and 10 sectors; returns the cue sheet and the whole disc stream."""
        raw, expected = mode1_track(0, 30)
        self.write("two.bin", raw[:size])
        cue = self.write(
            "two.cue",
            'FILE "two.bin" BINARY\n'
            "  TRACK 01 MODE1/2352\n"
            "    INDEX 01 00:00:00\n"
            "  TRACK 02 MODE1/2352\n"
            "    INDEX 01 00:00:20\n",
        )
        return cue, expected


class InfoTest(ToolTest):
    def test_one_parse_of_the_cue_sheet_per_command(self):
        # Positions that restart in each FILE: the library lays them out per
        # data file and says so; info asks it rather than parsing again.
        self.write("a.bin", image.audio_sectors(10))
        self.write("b.bin", image.audio_sectors(10))
        cue = self.write("split.cue", 'FILE "a.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                         'FILE "b.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n')
        log = self.path("calls")
        try:
            # The leak checker does not run under ptrace.
            traced = subprocess.run(["strace", "-f", "-e", "trace=open,openat", "-o", log, KOVRA, "info", cue],
                                    capture_output=True, timeout=120, check=False,
                                    env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        except FileNotFoundError:
            self.skipTest("no strace")
        if traced.returncode != 0 and not os.path.exists(log):
            self.skipTest("strace cannot trace here: %s" % traced.stderr.decode(errors="replace"))
        self.assertEqual(traced.returncode, 0, traced.stderr)
        self.assertIn(b"Positions: per data file", traced.stdout)
        with open(log, encoding="utf-8", errors="replace") as calls:
            opens = [line for line in calls if '/split.cue"' in line and "ENOENT" not in line]
        # The tool's check of its first bytes, and the library's one parse.
        self.assertEqual(len(opens), 2, opens)

    def layout_image(self):
        """One BIN with two sessions, a lead-out and three tracks."""
        raw, _ = mode1_track(0, 10)
        self.write("disc.bin", raw + image.audio_sectors(30) + mode1_track(40, 8)[0])
        return self.write(
            "disc.cue",
            "REM SESSION 01\n"
            'FILE "disc.bin" BINARY\n'
            "  TRACK 01 MODE1/2352\n"
            "    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n"
            "    INDEX 01 00:00:10\n"
            "REM LEAD-OUT 00:00:30\n"
            "REM SESSION 02\n"
            "  TRACK 03 MODE1/2352\n"
            "    INDEX 01 00:00:40\n",
        )

    def library_layout(self, cue):
        """The layout as the library's getters give it."""
        library = ctypes.CDLL(LIBRARY)
        u64, i32 = ctypes.c_uint64, ctypes.c_int
        self.assertEqual(library.kovra_set_codepage(0, None), 1)
        handle = ctypes.c_void_p()
        self.assertEqual(library.kovra_handle_initialize(ctypes.byref(handle), None), 1)
        try:
            self.assertEqual(library.kovra_handle_open(handle, cue.encode(), 1, None), 1)
            self.assertEqual(library.kovra_handle_open_data_files(handle, None), 1)

            def count(getter):
                value = i32()
                self.assertEqual(getter(handle, ctypes.byref(value), None), 1)
                return value.value

            def values(getter, index, *kinds):
                cells = [kind() for kind in kinds]
                self.assertEqual(getter(handle, index, *map(ctypes.byref, cells), None), 1)
                return [cell.value for cell in cells]

            data_files = []
            for index in range(count(library.kovra_handle_get_number_of_data_files)):
                data_file = ctypes.c_void_p()
                self.assertEqual(
                    library.kovra_handle_get_data_file(handle, index, ctypes.byref(data_file), None), 1
                )
                size, kind = ctypes.c_size_t(), ctypes.c_uint8()
                library.kovra_data_file_get_filename_size(data_file, ctypes.byref(size), None)
                name = ctypes.create_string_buffer(size.value)
                library.kovra_data_file_get_filename(data_file, name, size, None)
                library.kovra_data_file_get_type(data_file, ctypes.byref(kind), None)
                library.kovra_data_file_free(ctypes.byref(data_file), None)
                data_files.append([index, name.value.decode(), kind.value])
            ranges = {}
            for name in ("session", "lead_out"):
                getter = getattr(library, "kovra_handle_get_" + name)
                number = count(getattr(library, "kovra_handle_get_number_of_%ss" % name))
                ranges[name] = [values(getter, index, u64, u64) for index in range(number)]
            tracks = [
                values(library.kovra_handle_get_track, index, u64, u64, ctypes.c_uint8, i32, u64)
                for index in range(count(library.kovra_handle_get_number_of_tracks))
            ]
            media = []
            for getter in (library.kovra_handle_get_number_of_sectors, library.kovra_handle_get_media_size):
                value = u64()
                self.assertEqual(getter(handle, ctypes.byref(value), None), 1)
                media.append(value.value)
            return data_files, ranges["session"], ranges["lead_out"], tracks, media
        finally:
            library.kovra_handle_free(ctypes.byref(handle), None)

    def test_json_matches_the_library_getters(self):
        cue = self.layout_image()
        result = run("info", "--json", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        info = json.loads(result.stdout)
        self.assertIsNone(info["error"])
        self.assertEqual(info["cue_sheet"], cue)
        self.assertEqual(
            [(entry["number"], entry["msf"], entry["type_name"]) for entry in info["tracks"]],
            [(1, "00:00:00", "MODE1/2352"), (2, "00:00:10", "AUDIO"), (3, "00:00:40", "MODE1/2352")],
        )
        self.assertEqual(info["data_files"][0]["path"], self.path("disc.bin"))
        self.assertEqual(info["data_files"][0]["size"], 48 * image.RAW_SECTOR_SIZE)
        self.assertEqual(info["number_of_sectors"], 48)
        self.assertEqual(info["media_size"], 48 * SECTOR)
        if SANITIZED:
            self.skipTest("the instrumented library cannot be loaded into Python")
        data_files, sessions, lead_outs, tracks, media = self.library_layout(cue)
        self.assertEqual([[f["index"], f["name"], f["type"]] for f in info["data_files"]], data_files)
        for key, expected in (("sessions", sessions), ("lead_outs", lead_outs)):
            self.assertEqual(
                [[r["start_sector"], r["number_of_sectors"]] for r in info[key]], expected, key
            )
        self.assertEqual(len(sessions), 2)
        self.assertEqual(len(lead_outs), 1)
        fields = ("start_sector", "number_of_sectors", "type", "data_file_index", "data_file_start_sector")
        self.assertEqual([[t[field] for field in fields] for t in info["tracks"]], tracks)
        self.assertEqual([info["number_of_sectors"], info["media_size"]], media)

    def test_text_shows_the_layout(self):
        cue = self.layout_image()
        result = run("info", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertIn("\nPositions: absolute, from the start of the first data file\n", text)
        self.assertRegex(text, r"\n +3 +MODE1/2352 +40 +8 +00:00:40 +0 +40 +0 +8\n")
        self.assertIn("Disc stream: 48 sectors of 2048 bytes, 98304 bytes", text)

    def test_positions_name_the_reading(self):
        per_file, _ = self.per_file_image()
        absolute, _ = self.split_image()
        cases = [
            ("per data file", per_file, [], "per-file", "per data file, from the start of each FILE's data file",
             [[0, 30, 0, 0], [180, 20, 1, 150]]),
            ("absolute", absolute, [], "absolute", "absolute, from the start of the first data file",
             [[0, 30, 0, 0], [30, 20, 1, 0]]),
            # The layout as parsed: the second data file begins at the INDEX 00 of its track.
            ("without the data files", per_file, ["--no-data-files"], "absolute",
             "absolute, from the start of the first data file", [[0, 0, 0, 0], [150, 0, 1, 150]]),
        ]
        fields = ("start_sector", "number_of_sectors", "data_file_index", "data_file_start_sector")
        for label, cue, options, key, line, tracks in cases:
            with self.subTest(label):
                result = run("info", "--json", *options, cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                info = json.loads(result.stdout)
                self.assertEqual(info["positions"], key)
                self.assertEqual([[t[field] for field in fields] for t in info["tracks"]], tracks)
                self.assertEqual(info["warnings"], [])
                text = run("info", *options, cue)
                self.assertEqual(text.returncode, 0, text.stderr)
                self.assertIn("\nPositions: %s\n" % line, text.stdout.decode())

    def test_names_are_utf8_and_escaped(self):
        # The cue sheet's name keeps its directory part; the library looks for
        # the last component next to the cue sheet.
        name = 'dir\\say "hi"\t\u00e9\x01.bin'
        component = name.split("\\")[-1]
        raw, _ = mode1_track(0, 4)
        self.write(component, raw)
        cue = self.write("names.cue", "FILE '%s' BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n" % name)
        for arguments in (["--json"], ["--json", "--no-data-files"]):
            result = run("info", *arguments, cue)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(b'"dir\\\\say \\"hi\\"\\t\xc3\xa9\\u0001.bin"', result.stdout)
            info = json.loads(result.stdout)
            self.assertEqual(info["data_files"][0]["name"], name)
            self.assertEqual(info["data_files"][0]["path"], self.path(component))
        self.assertEqual(info["tracks"][0]["number_of_sectors"], 0)
        self.assertEqual(info["media_size"], 0)

    def test_text_escapes_control_characters(self):
        # Names from a cue sheet reach a terminal only as escapes: C0 controls,
        # DEL and C1 controls (here CSI, U+009B).
        name = b"x\x1b[31mred\x7f\xc2\x9b\xc3\xa9\tz.bin"
        cue = self.write("controls.cue", b'FILE "' + name + b'" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        result = run("info", cue)
        self.assertEqual(result.returncode, 1)
        escaped = b"x\\x1b[31mred\\x7f\\u009b\xc3\xa9\\x09z.bin"
        for stream in (result.stdout, result.stderr):
            self.assertIn(escaped, stream)
            self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", stream), stream)

    def test_columns_are_padded_by_terminal_cells(self):
        # Wide characters take two cells and a combining mark none, under a
        # UTF-8 locale or the C locale alike.
        names = ["\u30c7\u30a3\u30b9\u30af.bin", "e\u0301t\u00e9.bin", "plain.bin"]
        sheet = ""
        for index, name in enumerate(names):
            self.write(name, mode1_track(10 * index, 10)[0])
            sheet += 'FILE "%s" BINARY\n  TRACK %02d MODE1/2352\n    INDEX 01 00:00:%02d\n' % (name, index + 1, 10 * index)
        cue = self.write("wide.cue", sheet)
        for locale in ("C", "C.UTF-8"):
            with self.subTest(locale=locale):
                result = subprocess.run([KOVRA, "info", cue], capture_output=True, check=False,
                                        env=dict(os.environ, LC_ALL=locale))
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.decode().splitlines()
                heading = next(index for index, line in enumerate(lines) if line.startswith("  Index"))
                path_column = terminal_cells(lines[heading][: lines[heading].index("Path")])
                for row, name in zip(lines[heading + 1 : heading + 4], names):
                    # The path starts in the column of its heading.
                    self.assertTrue(row.endswith(self.path(name)), row)
                    self.assertEqual(terminal_cells(row[: row.index(self.directory)]), path_column, row)

    def test_missing_data_file_still_shows_the_layout(self):
        cue = self.write("gone.cue", 'FILE "gone.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        result = run("info", "--json", cue)
        self.assertEqual(result.returncode, 1)
        info = json.loads(result.stdout)
        self.assertEqual([f["name"] for f in info["data_files"]], ["gone.bin"])
        self.assertIsNone(info["data_files"][0]["size"])
        self.assertEqual(len(info["tracks"]), 1)
        self.assertIn("gone.bin", info["error"])
        self.assertEqual(info["message"], "cannot open the data file %s: No such file or directory"
                         % self.path("gone.bin"))
        text = run("info", cue)
        self.assertEqual(text.returncode, 1)
        self.assertIn(b"MODE1/2352", text.stdout)

    def test_cue_sheet_that_cannot_be_opened(self):
        cases = {
            "syntax error": ("TRACK 01 AUDIO\n", b".cue:1:1: syntax error at TRACK"),
            "missing": (None, b"missing.cue"),
        }
        for label, (text, expected) in cases.items():
            with self.subTest(label):
                cue = self.write(label + ".cue", text) if text else self.path("missing.cue")
                result = run("info", "--json", "--strict", cue)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stderr)
                info = json.loads(result.stdout)
                self.assertIsInstance(info["error"], str)
                self.assertTrue(info["error"])
                for key in ("data_files", "sessions", "lead_outs", "tracks"):
                    self.assertEqual(info[key], [], key)
                for command in ("read", "verify"):
                    other = run(command, "--strict", cue, "-o", os.devnull) if command == "read" else run(
                        command, "--strict", cue)
                    self.assertEqual(other.returncode, 1, command)
                    self.assertIn(expected, other.stderr, command)


class ReadTest(ToolTest):
    def test_output_is_the_user_data(self):
        cue, stream = self.split_image()
        per_file, per_file_stream = self.per_file_image()
        merged, merged_stream = self.merged_image()
        sample = os.path.join(os.path.dirname(image.__file__), "sample.cue")
        _, sample_bin = image.sample_image()
        sample_stream = b"".join(
            sample_bin[s * 2352 + 16 : s * 2352 + 2064] for s in range(image.DATA_TRACK_SECTORS)
        ) + bytes(image.AUDIO_TRACK_SECTORS * SECTOR)
        cases = [
            ("whole stream", cue, [], stream),
            ("sample image", sample, [], sample_stream),
            ("sample data track", sample, ["--track", "1"], sample_stream[: 24 * SECTOR]),
            ("inside sectors", cue, ["--offset", "1000", "--size", "5000"], stream[1000:6000]),
            ("across the tracks", cue, ["--offset=%d" % (29 * SECTOR + 7), "--size=4096"],
             stream[29 * SECTOR + 7 : 29 * SECTOR + 7 + 4096]),
            # --track refuses an audio track without --wav or --raw.
            ("the audio track's part of the stream", cue, ["--offset=%d" % (30 * SECTOR)], bytes(20 * SECTOR)),
            ("positions per data file", per_file, [], per_file_stream),
            ("data and audio with pregaps in one file", merged, [], merged_stream),
            ("from an offset to the end", cue, ["--offset", str(len(stream) - 10)], stream[-10:]),
            ("at the end", cue, ["--offset", str(len(stream))], b""),
        ]
        for label, sheet, options, expected in cases:
            with self.subTest(label):
                output = self.path("out.iso")
                result = run("read", sheet, "-o", output, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(output, "rb") as produced:
                    self.assertEqual(produced.read(), expected)
                to_stdout = run("read", *options, sheet)
                self.assertEqual(to_stdout.returncode, 0, to_stdout.stderr)
                self.assertEqual(to_stdout.stdout, expected)

    def test_digests_match_the_output(self):
        cue, stream = self.split_image()
        output = self.path("out.iso")
        result = run("read", "--sha256", "--md5", "-o", output, cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        sha256sum = subprocess.run(["sha256sum", output], capture_output=True, check=True)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0], "SHA256 (%s) = %s" % (output, sha256sum.stdout.split()[0].decode()))
        self.assertEqual(lines[1], "MD5 (%s) = %s" % (output, hashlib.md5(stream).hexdigest()))
        # With the data on standard output the digest goes to standard error.
        piped = run("read", "--sha256", cue)
        self.assertEqual(piped.stdout, stream)
        self.assertEqual(piped.stderr.decode(), "SHA256 (-) = %s\n" % hashlib.sha256(stream).hexdigest())

    def test_digest_library_is_loaded_only_for_a_digest(self):
        # The dynamic loader names every library it loads (glibc's LD_DEBUG).
        cue, stream = self.split_image()
        output = self.path("out.iso")
        loaded = lambda result: re.findall(r"file=(\S+) \[0\];  (?:needed|dynamically)",
                                           result.stderr.decode())
        for arguments in (["info", cue], ["read", "-o", output, cue], ["verify", cue]):
            with self.subTest(arguments[0]):
                result = run(*arguments, environment={"LD_DEBUG": "files"})
                self.assertEqual(result.returncode, 0, result.stderr)
                names = loaded(result)
                self.assertIn("libkovra.so.1", names)
                self.assertFalse([name for name in names if name.startswith("libcrypto")], names)
                if not SANITIZED:
                    self.assertNotIn("libstdc++.so.6", names)
        result = run("read", "--md5", "-o", output, cue, environment={"LD_DEBUG": "files"})
        self.assertEqual(result.returncode, 0, result.stderr)
        crypto = [name for name in loaded(result) if name.startswith("libcrypto")]
        self.assertEqual(len(crypto), 1, result.stderr)

        # A library of that name that cannot be loaded: a clear error, and no
        # OUT is left behind.
        os.mkdir(self.path("lib"))
        self.write(os.path.join("lib", crypto[0]), b"")
        os.remove(output)
        result = run("read", "--sha256", "-o", output, cue,
                     environment={"LD_LIBRARY_PATH": self.path("lib")})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr.decode(),
                         r"^kovra: cannot set up the SHA256 digest: .*%s: file too short; "
                         r"nothing was written\n$"
                         % re.escape(crypto[0]))
        self.assertFalse(os.path.exists(output))

    def test_progress_bar_only_on_a_terminal(self):
        cue, stream = self.split_image()
        output = self.path("out.iso")
        for options, shown in (([], True), (["--no-progress"], False)):
            with self.subTest(options=options):
                status, seen = run_on_terminal("read", cue, "-o", output, *options)
                self.assertEqual(status, 0)
                self.assertEqual(shown, b"100%" in seen, seen)
                if shown:
                    self.assertIn(b"100.0 KiB / 100.0 KiB", seen)

    def test_progress_bar_ends_before_a_read_failure(self):
        # The bar shows the bytes kept before the failing sector, and its line
        # ends before the message.
        cue, _ = self.split_image()
        with open(self.path("data.bin"), "r+b") as data:
            data.truncate(10 * image.RAW_SECTOR_SIZE + 100)
        status, seen = run_on_terminal("read", cue, "-o", self.path("out.iso"))
        self.assertEqual(status, 1)
        bar = seen.rindex(b"\r[")
        self.assertIn(b"20.0 KiB / 100.0 KiB", seen[bar:])
        self.assertLess(bar, seen.index(b"kovra: read failed at offset 20480"), seen)
        self.assertIn(b"\n", seen[bar : seen.index(b"kovra: read failed")])

    def test_failed_read_keeps_what_was_read_as_partial(self):
        # OUT never holds a part of the stream; the part before the failing
        # sector is kept under a name that says so, and named.
        cue, stream = self.split_image()
        with open(self.path("data.bin"), "r+b") as data:
            data.truncate(10 * image.RAW_SECTOR_SIZE + 100)
        output = self.path("out.iso")
        cases = [([], 0), (["--offset", "3000"], 3000), (["--offset", str(10 * SECTOR)], None)]
        for options, start in cases:
            with self.subTest(options=options):
                result = run("read", cue, "-o", output, *options)
                self.assertEqual(result.returncode, 1)
                stderr = result.stderr.decode()
                self.assertRegex(stderr, r"^kovra: read failed at offset %d\b" % (10 * SECTOR))
                self.assertEqual(stderr.count("\n"), 1, stderr)
                if start is None:
                    self.assertIn("; nothing was written", stderr)
                    self.assertEqual(sorted(os.listdir(self.directory)), ["audio.bin", "data.bin", "split.cue"])
                    continue
                self.assertIn("bytes read before it are in %s.partial\n" % output, stderr)
                self.assertFalse(os.path.exists(output))
                with open(output + ".partial", "rb") as produced:
                    self.assertEqual(produced.read(), stream[start : 10 * SECTOR])
                os.remove(output + ".partial")

    def test_full_file_system_keeps_what_the_message_says(self):
        # A tmpfs of 384 KiB fills up inside the second block of 256 KiB: the
        # part of that block that fitted is cut off, so that OUT.partial holds
        # the bytes that the message counts.
        full = self.path("full")
        os.mkdir(full)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=384k", "tmpfs", full],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest("a tmpfs cannot be mounted here: %s" % mounted.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", full], check=False)
        stream = b"".join(user_data(sector) for sector in range(300))
        self.write("plain.bin", stream)
        cue = self.write("plain.cue", 'FILE "plain.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
        output = os.path.join(full, "out.iso")
        result = run("read", cue, "-o", output)
        self.assertEqual(result.returncode, 1)
        stderr = result.stderr.decode()
        match = re.fullmatch(r"kovra: cannot write to %s: No space left on device; the (\d+) bytes read before it "
                             r"are in %s\.partial\n" % (re.escape(output), re.escape(output)), stderr)
        self.assertIsNotNone(match, stderr)
        self.assertEqual(int(match.group(1)), 256 * 1024)
        with open(output + ".partial", "rb") as partial:
            self.assertEqual(partial.read(), stream[: 256 * 1024])
        self.assertEqual(os.listdir(full), ["out.iso.partial"])

    def test_output_replaces_the_file_it_names(self):
        # An existing OUT keeps its mode; a symbolic link keeps pointing at
        # the file that now holds the stream; no temporary file stays behind.
        cue, stream = self.split_image()
        output = self.write("old.iso", b"old contents")
        os.chmod(output, 0o640)
        os.symlink("old.iso", self.path("link.iso"))
        for name in ("old.iso", "link.iso"):
            with self.subTest(name):
                result = run("read", cue, "-o", self.path(name))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(os.path.islink(self.path("link.iso")))
                with open(output, "rb") as produced:
                    self.assertEqual(produced.read(), stream)
                self.assertEqual(os.stat(output).st_mode & 0o777, 0o640)
                self.assertEqual(sorted(os.listdir(self.directory)),
                                 ["audio.bin", "data.bin", "link.iso", "old.iso", "split.cue"])

    def test_signal_removes_the_temporary_output(self):
        # A disc stream of 1 GiB, sparse on disk, takes long enough to read
        # for the signal to arrive while the temporary file is written.
        with open(self.path("big.bin"), "wb") as data:
            data.truncate(1 << 30)
        cue = self.write("big.cue", 'FILE "big.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')
        output = self.path("out.iso")
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                process = subprocess.Popen([KOVRA, "read", cue, "-o", output], stderr=subprocess.PIPE)
                deadline = time.monotonic() + 60
                while not any(name.startswith("out.iso.") for name in os.listdir(self.directory)):
                    self.assertIsNone(process.poll(), "kovra ended before it made its temporary file")
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.001)
                process.send_signal(signal_number)
                _, stderr = process.communicate(timeout=60)
                self.assertEqual(process.returncode, -signal_number, stderr)
                self.assertEqual(sorted(os.listdir(self.directory)), ["big.bin", "big.cue"])

    def test_refusals(self):
        cue, stream = self.split_image()
        with open(self.path("data.bin"), "rb") as data:
            original = data.read()
        cases = [
            ("overwriting the image", ["-o", self.path("data.bin")], 1, "refusing to overwrite"),
            ("offset beyond the end", ["--offset", str(len(stream) + 1), "-o", os.devnull], 1, "beyond the end"),
            ("size beyond the end", ["--size", str(len(stream) + 1), "-o", os.devnull], 1, "holds only"),
            ("no such track", ["--track", "3", "-o", os.devnull], 1, "no track 3"),
            ("track with an offset", ["--track", "1", "--offset", "0"], 2, "cannot be combined"),
        ]
        for label, options, status, message in cases:
            with self.subTest(label):
                result = run("read", cue, *options)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode())
        with open(self.path("data.bin"), "rb") as data:
            self.assertEqual(data.read(), original)

    def test_standard_output_that_is_a_file_of_the_image(self):
        cue, _ = self.split_image()
        for name in ("data.bin", "audio.bin", "split.cue"):
            with self.subTest(name):
                with open(self.path(name), "rb") as data:
                    original = data.read()
                with open(self.path(name), "ab") as appended:
                    result = run("read", cue, stdout=appended)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(
                    result.stderr.decode(),
                    "kovra: standard output is %s, a file of the image itself; refusing to write into it\n"
                    % self.path(name),
                )
                with open(self.path(name), "rb") as data:
                    self.assertEqual(data.read(), original)

    def test_max_open_files_limits_the_open_data_files(self):
        # Ten data files of one track each; the open ones are counted in
        # /proc/PID/fd while kovra waits for its reader.
        expected = b""
        sheet = ""
        for index in range(10):
            self.write("f%d.bin" % index, b"".join(user_data(40 * index + s) for s in range(40)))
            expected += b"".join(user_data(40 * index + s) for s in range(40))
            start = 40 * index
            sheet += 'FILE "f%d.bin" BINARY\n  TRACK %02d MODE1/2048\n    INDEX 01 00:%02d:%02d\n' % (
                index, index + 1, start // 75, start % 75)
        cue = self.write("ten.cue", sheet)
        data_files = {self.path("f%d.bin" % index) for index in range(10)}
        for options, most in ((["--max-open-files", "2"], 2), (["--max-open-files=1"], 1), ([], 10)):
            with self.subTest(options=options):
                process = subprocess.Popen([KOVRA, "read", *options, cue], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                produced, seen = b"", 0
                while True:
                    # A listing read while kovra closes one file and opens
                    # another can hold both: only one that two readings in a
                    # row agree on counts.
                    listing = open_descriptors(process.pid)
                    if listing == open_descriptors(process.pid):
                        seen = max(seen, sum(target in data_files for target in listing.values()))
                    chunk = process.stdout.read(16384)
                    if not chunk:
                        break
                    produced += chunk
                _, stderr = process.communicate(timeout=60)
                self.assertEqual(process.returncode, 0, stderr)
                self.assertEqual(produced, expected)
                if most < 10:
                    self.assertLessEqual(seen, most)
                else:
                    self.assertEqual(seen, 10)
        result = run("info", "--max-open-files", "x", cue)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"invalid number of files 'x' for --max-open-files", result.stderr)

        # Without the limit ten data files do not fit in nine descriptors;
        # the message points at the option.
        crowded = run_limited("info", cue, limit=resource.RLIMIT_NOFILE, value=9)
        self.assertEqual(crowded.returncode, 1)
        self.assertEqual(crowded.stderr.decode(),
                         "kovra: cannot open the data files of %s: Too many open files; --max-open-files N "
                         "keeps at most N data files open at once\n" % cue)
        limited = run_limited("info", "--max-open-files", "2", cue, limit=resource.RLIMIT_NOFILE, value=9)
        self.assertEqual(limited.returncode, 0, limited.stderr)


class VerifyTest(ToolTest):
    def test_reports_each_track(self):
        cue, _ = self.split_image()
        result = run("verify", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.decode(), r"\n +1 +MODE1/2352 +0 +30 +0 +ok\n +2 +AUDIO +30 +20 +0 +ok\n")

        with open(self.path("data.bin"), "r+b") as data:
            for sector in (5, 6, 20):
                data.seek(sector * image.RAW_SECTOR_SIZE + 3)
                data.write(b"\x00")
        result = run("verify", cue)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(
            result.stdout.decode(),
            r"\n +1 +MODE1/2352 +0 +30 +0 +3 sectors failed, first 5: .*synchronisation.*\n +2 +AUDIO +30 +20 +0 +ok\n",
        )
        self.assertIn(b"3 sectors of", result.stderr)

    def test_a_track_checked_on_several_threads_reports_as_on_one(self):
        # Enough sectors that each thread reads and checks parts of its own
        # (of 512 sectors): damage in the first part and in later ones, two
        # sectors out of step where a part begins, the last sector.
        raw = bytearray(mode1_track(0, 1100)[0])
        size = image.RAW_SECTOR_SIZE
        for sector, offset in ((0, 3), (600, 1000), (1099, 2100)):
            raw[sector * size + offset] ^= 0x01
        raw[512 * size : 514 * size] = raw[513 * size : 514 * size] + raw[512 * size : 513 * size]
        self.write("large.bin", bytes(raw))
        cue = self.write("large.cue", 'FILE "large.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        outputs = set()
        for jobs in ("1", "2", "4", "7"):
            for form in ([], ["--json"]):
                result = run("verify", "-j", jobs, *form, cue)
                self.assertEqual(result.returncode, 1, result.stderr)
                outputs.add((tuple(form), result.stdout, result.stderr))
        self.assertEqual(len(outputs), 2, outputs)
        report = json.loads(run("verify", "-j", "4", "--json", cue).stdout)
        failures = [(f["sector"], f["error"].split(":")[0]) for f in report["tracks"][0]["failures"]]
        self.assertEqual(failures, [(0, failures[0][1]), (512, "out of step"), (513, "out of step"),
                                    (600, failures[3][1]), (1099, failures[4][1])])
        # A sector that cannot be read, in a later part, is found by each
        # thread as by one.
        compiler = shutil.which("cc") or shutil.which("gcc")
        if SANITIZED or compiler is None:
            return
        shim = self.path("bad-sector.so")
        subprocess.run([compiler, "-shared", "-fPIC", "-o", shim, self.write("bad-sector.c", BAD_SECTOR_PREAD),
                        "-ldl"], check=True)
        environment = {"LD_PRELOAD": shim, "KOVRA_TEST_BAD_OFFSET": str(800 * size + 100)}
        outputs = set()
        for jobs in ("1", "4"):
            result = run("verify", "-j", jobs, "--json", cue, environment=environment)
            self.assertEqual(result.returncode, 1, result.stderr)
            outputs.add(result.stdout)
        self.assertEqual(len(outputs), 1, outputs)
        report = json.loads(outputs.pop())
        self.assertEqual([f["sector"] for f in report["tracks"][0]["failures"]], [0, 512, 513, 600, 800, 1099])

    def test_json_report(self):
        cue, _ = self.split_image()

        def damaged():
            with open(self.path("data.bin"), "r+b") as data:
                for sector in (5, 6, 20):
                    data.seek(sector * image.RAW_SECTOR_SIZE + 3)
                    data.write(b"\x00")

        sound = run("verify", "--json", cue)
        self.assertEqual(sound.returncode, 0, sound.stderr)
        report = json.loads(sound.stdout)
        self.assertEqual(
            [(t["number"], t["type_name"], t["start_sector"], t["number_of_sectors"], t["failed_sectors"],
              t["first_failed_sector"], t["first_error"]) for t in report["tracks"]],
            [(1, "MODE1/2352", 0, 30, 0, None, None), (2, "AUDIO", 30, 20, 0, None, None)],
        )
        self.assertEqual((report["number_of_sectors"], report["failed_sectors"], report["ok"]), (50, 0, True))
        self.assertEqual((report["outside_tracks"], report["warnings"], report["message"], report["error"]),
                         (None, [], None, None))

        damaged()
        result = run("verify", "--json", cue)
        self.assertEqual(result.returncode, 1)
        report = json.loads(result.stdout)
        first = report["tracks"][0]
        self.assertEqual((first["failed_sectors"], first["first_failed_sector"]), (3, 5))
        self.assertIn("synchronisation", first["first_error"])
        self.assertEqual([failure["sector"] for failure in first["failures"]], [5, 6, 20])
        self.assertEqual(first["failures"][0]["error"], first["first_error"])
        self.assertEqual((report["failed_sectors"], report["ok"]), (3, False))
        self.assertIn(b"3 sectors of", result.stderr)

        missing = run("verify", "--json", self.path("missing.cue"))
        self.assertEqual(missing.returncode, 1)
        report = json.loads(missing.stdout)
        self.assertEqual((report["tracks"], report["ok"]), ([], False))
        self.assertEqual(report["message"], "cannot open %s: No such file or directory" % self.path("missing.cue"))


    def test_pregaps_read_as_their_own_tracks(self):
        cue, _ = self.merged_image()
        result = run("verify", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Each track's own sectors run from its first index to the next one's.
        self.assertRegex(result.stdout.decode(), r"\n +1 +MODE1/2352 +0 +30 +0 +ok\n +2 +AUDIO +30 +170 +150 +ok\n")
        self.assertIn("Every sector reads and converts", result.stdout.decode())

        with open(self.path("merged.bin"), "r+b") as data:
            data.seek(12 * image.RAW_SECTOR_SIZE + 3)
            data.write(b"\x00")
        result = run("verify", cue)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stdout.decode(), r"\n +1 +MODE1/2352 +0 +30 +0 +1 sector failed, first 12: ")


class ErrorCodeTest(ToolTest):
    """verify checks the EDC and ECC of every raw data sector."""

    def flip(self, name, sector, byte, mask, sector_size=image.RAW_SECTOR_SIZE):
        with open(self.path(name), "r+b") as data:
            data.seek(sector * sector_size + byte)
            value = data.read(1)[0]
            data.seek(-1, os.SEEK_CUR)
            data.write(bytes([value ^ mask]))

    def test_damage_is_found_at_its_sector(self):
        cases = [
            ("a user data bit", 7, 16 + 100, 0x04, "the EDC does not match"),
            ("an EDC byte", 20, 2065, 0x01, "the EDC does not match"),
            ("a P parity byte", 12, 2100, 0x80, "the ECC P parity does not match"),
            ("a Q parity byte", 29, 2351, 0x01, "the ECC Q parity does not match"),
            ("the header's mode", 3, 15, 0x02, "the header's address or mode is wrong"),
        ]
        for label, sector, byte, mask, reason in cases:
            with self.subTest(label):
                cue, _ = self.split_image()
                self.flip("data.bin", sector, byte, mask)
                result = run("verify", cue)
                self.assertEqual(result.returncode, 1, result.stdout)
                text = result.stdout.decode()
                self.assertRegex(
                    text,
                    r"\n +1 +MODE1/2352 +0 +30 +0 +1 sector failed, first %d: %s\n +2 +AUDIO +30 +20 +0 +ok\n"
                    % (sector, re.escape(reason)),
                )
                self.assertIn("\nTrack 1, failed sectors:\n  %d: %s\n" % (sector, reason), text)
                self.assertIn(b"1 sector of", result.stderr)
        # The old check sees only the sync pattern and the sub-header.
        self.assertEqual(run("verify", "--no-edc", cue).returncode, 0)

    def test_sound_images_pass(self):
        sample = os.path.join(os.path.dirname(image.__file__), "sample.cue")
        cue, _ = self.split_image()
        for sheet in (sample, cue):
            with self.subTest(sheet):
                result = run("verify", sheet)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(b"every raw data sector is sound", result.stdout)

    def test_mode2_forms_with_and_without_edc(self):
        forms = [(1, True), (2, True), (2, False)] * 4
        raw = b"".join(mode2_sector(sector, *forms[sector]) for sector in range(len(forms)))
        cases = [
            ("MODE2/2352", raw, image.RAW_SECTOR_SIZE, 0),
            ("MODE2/2336", b"".join(raw[s * 2352 + 16 : (s + 1) * 2352] for s in range(len(forms))), 2336, 16),
        ]
        for track_type, data, size, framing in cases:
            with self.subTest(track_type):
                self.write("xa.bin", data)
                cue = self.write("xa.cue", 'FILE "xa.bin" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\n' % track_type)
                result = run("verify", cue)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                # Damage in form 2 without an EDC cannot be seen; with one it can.
                self.flip("xa.bin", 5, 2000 - framing, 0x01, size)
                self.flip("xa.bin", 4, 2000 - framing, 0x01, size)
                result = run("verify", cue)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stdout.decode(), r"1 sector failed, first 4: the EDC does not match\n")


class HashesTest(ToolTest):
    def expected(self, ranges):
        """Size, CRC32, MD5 and SHA-1 of byte ranges of files, the digests as
        md5sum and sha1sum print them."""
        result = []
        for name, start, end in ranges:
            with open(self.path(name), "rb") as data:
                data.seek(start)
                chunk = data.read(end - start)
            piece = self.write("piece", chunk)
            sums = [subprocess.run([tool, piece], capture_output=True, check=True).stdout.split()[0].decode()
                    for tool in ("md5sum", "sha1sum")]
            result.append([len(chunk), "%08x" % zlib.crc32(chunk), *sums])
        return result

    def test_hashes_of_each_tracks_stored_bytes(self):
        cue, _ = self.two_track_image(30 * image.RAW_SECTOR_SIZE)
        raw = image.RAW_SECTOR_SIZE
        expected = self.expected([("two.bin", 0, 20 * raw), ("two.bin", 20 * raw, 30 * raw)])
        for command in ("verify", "info"):
            with self.subTest(command):
                result = run(command, "--hashes", cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                text = result.stdout.decode()
                self.assertIn("Hashes of the stored bytes:", text)
                for number, row in enumerate(expected, 1):
                    self.assertRegex(text, r"\n +%d +MODE1/2352 +%s\n" % (number, " +".join(map(str, row))))
        info = json.loads(run("info", "--json", "--hashes", cue).stdout)
        self.assertEqual(
            [[t["hashes"][key] for key in ("size", "crc32", "md5", "sha1")] for t in info["tracks"]], expected
        )
        self.assertEqual([t["hashes"]["error"] for t in info["tracks"]], [None, None])
        self.assertNotIn("hashes", json.loads(run("info", "--json", cue).stdout)["tracks"][0])

    def test_a_track_that_cannot_be_read(self):
        cue, _ = self.split_image()
        with open(self.path("data.bin"), "r+b") as data:
            data.truncate(10 * image.RAW_SECTOR_SIZE + 100)
        info = run("info", "--json", "--hashes", cue)
        self.assertEqual(info.returncode, 1)
        tracks = json.loads(info.stdout)["tracks"]
        self.assertIsNone(tracks[0]["hashes"]["md5"])
        self.assertIn("sector 10 of the track's file (disc sector 10) cannot be read", tracks[0]["hashes"]["error"])
        self.assertEqual(tracks[1]["hashes"]["md5"], hashlib.md5(image.audio_sectors(20)).hexdigest())
        self.assertIn(b"cannot be read for their hashes", info.stderr)
        self.assertEqual(run("info", "--hashes", "--no-data-files", cue).returncode, 2)


class DatafileTest(ToolTest):
    """verify --dat against a datafile made here from the track files of two
    small discs, each in both storage forms (one BIN per track and one BIN
    for the disc)."""

    def make_disc(self, name, tracks):
        """tracks: (cue type, stored bytes of the track's file, pregap
        sectors). Writes NAME-split.cue with one BIN per track and
        NAME-merged.cue with one BIN; returns the two sheets and the track
        files' bytes."""
        split_lines, merged_lines, start = [], ['FILE "%s.bin" BINARY\n' % name], 0
        for number, (kind, data, pregap) in enumerate(tracks, 1):
            file_name = "%s (Track %d).bin" % (name, number)
            self.write(file_name, data)
            split_lines.append('FILE "%s" BINARY\n  TRACK %02d %s\n' % (file_name, number, kind))
            merged_lines.append("  TRACK %02d %s\n" % (number, kind))
            if pregap:
                split_lines.append("    INDEX 00 00:00:00\n")
                merged_lines.append("    INDEX 00 %s\n" % image.msf(start))
            split_lines.append("    INDEX 01 %s\n" % image.msf(pregap))
            merged_lines.append("    INDEX 01 %s\n" % image.msf(start + pregap))
            start += len(data) // image.RAW_SECTOR_SIZE
        self.write("%s.bin" % name, b"".join(data for _, data, _ in tracks))
        split = self.write("%s-split.cue" % name, "".join(split_lines))
        merged = self.write("%s-merged.cue" % name, "".join(merged_lines))
        return split, merged, [data for _, data, _ in tracks]

    def setUp(self):
        super().setUp()
        raw, _ = mode1_track(0, 30)
        self.first = self.make_disc("First Disc", [("MODE1/2352", raw, 0),
                                                   ("AUDIO", image.audio_sectors(20), 0)])
        mode2 = b"".join(mode2_sector(s, 1) for s in range(25))
        self.second = self.make_disc("Second Disc", [("MODE2/2352", mode2, 0),
                                                     ("AUDIO", image.audio_sectors(160), 150)])
        # The datafile lists the sheets of the split form, as the databases do.
        self.datafile = self.write("discs.dat", self.datafile_text([("First Disc", self.first[2], self.first[0]),
                                                                   ("Second Disc", self.second[2], self.second[0])]))

    @staticmethod
    def rom(name, data):
        return '    <rom name="%s" size="%d" crc="%08x" md5="%s" sha1="%s"/>\n' % (
            name, len(data), zlib.crc32(data), hashlib.md5(data).hexdigest(), hashlib.sha1(data).hexdigest())

    def datafile_text(self, games, extra_roms=""):
        """games: (name, track files' bytes[, sheet]); a game without a sheet
        lists a made-up one."""
        text = ('<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" '
                '"http://www.logiqx.com/Dats/datafile.dtd">\n<datafile>\n  <header>\n    <name>Test discs</name>\n'
                '  </header>\n')
        for name, files, *sheet in games:
            text += '  <game name="%s">\n    <description>%s</description>\n' % (name, name)
            if sheet and sheet[0]:
                with open(sheet[0], "rb") as sheet_file:
                    text += self.rom("%s.cue" % name, sheet_file.read())
            elif not sheet:
                text += '    <rom name="%s.cue" size="10" crc="00000000"/>\n' % name
            for number, data in enumerate(files, 1):
                text += self.rom("%s (Track %d).bin" % (name, number), data)
            text += extra_roms.replace("GAME", name) + "  </game>\n"
        return text + "</datafile>\n"

    def sheets(self):
        return [self.first[0], self.first[1], self.second[0], self.second[1]]

    def test_every_disc_is_found_and_matches(self):
        result = run("verify", "--dat", self.datafile, *self.sheets())
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertEqual(text.count("Game: First Disc\n"), 2, text)
        self.assertEqual(text.count("Game: Second Disc\n"), 2, text)
        self.assertIn("  Track 2: ok, Second Disc (Track 2).bin\n", text)
        self.assertIn("4 verified, 0 mismatched, 0 unknown, 0 failed to read", text)
        report = json.loads(run("verify", "--json", "--dat", self.datafile, *self.sheets()).stdout)
        self.assertEqual([sheet["datafile"]["game"] for sheet in report],
                         ["First Disc", "First Disc", "Second Disc", "Second Disc"])
        self.assertEqual({track["status"] for sheet in report for track in sheet["datafile"]["tracks"]}, {"ok"})
        self.assertTrue(all(sheet["ok"] for sheet in report))

    def test_a_flipped_byte_is_a_mismatch_of_its_track(self):
        path = self.path("Second Disc (Track 2).bin")
        with open(path, "r+b") as data:
            data.seek(1000)
            byte = data.read(1)
            data.seek(1000)
            data.write(bytes([byte[0] ^ 0x40]))
        result = run("verify", "--dat", self.datafile, self.second[0])
        self.assertEqual(result.returncode, 1)
        text = result.stdout.decode()
        self.assertIn("Game: Second Disc\n  Track 1: ok, Second Disc (Track 1).bin\n", text)
        with open(path, "rb") as data:
            damaged = data.read()
        expected = self.second[2][1]
        self.assertIn("  Track 2: mismatch, Second Disc (Track 2).bin: the datafile has size %d, CRC32 %08x, "
                      "SHA-1 %s; the track file has size %d, CRC32 %08x, SHA-1 %s\n"
                      % (len(expected), zlib.crc32(expected), hashlib.sha1(expected).hexdigest(),
                         len(damaged), zlib.crc32(damaged), hashlib.sha1(damaged).hexdigest()), text)
        self.assertIn(b'do not match the datafile\'s "Second Disc": 1 track differs', result.stderr)
        report = json.loads(run("verify", "--json", "--dat", self.datafile, self.second[0]).stdout)
        track = report["datafile"]["tracks"][1]
        self.assertEqual((track["status"], track["rom"]), ("mismatch", "Second Disc (Track 2).bin"))
        self.assertEqual(track["datafile"]["sha1"], hashlib.sha1(expected).hexdigest())
        self.assertEqual(track["image"]["sha1"], hashlib.sha1(damaged).hexdigest())
        self.assertFalse(report["ok"])

    def test_missing_track_file_and_unknown_disc(self):
        # A sheet of the first disc without its second track.
        only_first = self.write("only-first.cue", 'FILE "First Disc (Track 1).bin" BINARY\n'
                                                  "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
        raw, _ = mode1_track(500, 12)
        self.write("other.bin", raw)
        other = self.write("other.cue", 'FILE "other.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        os.remove(self.path("First Disc.bin"))
        result = run("verify", "--dat", self.datafile, only_first, other, self.first[1], self.second[1])
        self.assertEqual(result.returncode, 1)
        text = result.stdout.decode()
        self.assertIn("Game: First Disc\n  Track 1: ok, First Disc (Track 1).bin\n"
                      "  Missing: First Disc (Track 2).bin\n", text)
        self.assertIn("Game: unknown, no game of the datafile matches the track files\n", text)
        self.assertIn("1 verified, 1 mismatched, 1 unknown, 1 failed to read", text)
        self.assertIn("  unknown: %s\n" % other, text)
        self.assertIn("  failed to read: %s\n" % self.first[1], text)
        report = json.loads(run("verify", "--json", "--dat", self.datafile, only_first, other,
                                self.first[1], self.second[1]).stdout)
        self.assertEqual(report[0]["datafile"]["missing"], ["First Disc (Track 2).bin"])
        self.assertEqual((report[1]["datafile"]["game"], report[1]["datafile"]["status"]), (None, "unknown"))
        # Each sheet's outcome is the text summary's, as data.
        self.assertEqual([sheet["outcome"] for sheet in report],
                         ["mismatched", "unknown", "failed_to_read", "verified"])

    def test_the_cue_sheet_is_compared_as_a_rom(self):
        # The tracks decide the exit status: a sheet that differs leaves the
        # tracks' match standing, with a warning.
        with open(self.first[0], "rb") as sheet_file:
            listed = sheet_file.read()
        crlf = self.write("First Disc-crlf.cue", listed.replace(b"\n", b"\r\n"))
        with open(self.first[1], "rb") as sheet_file:
            merged = sheet_file.read()

        def values(data):
            return "size %d, CRC32 %08x, SHA-1 %s" % (len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest())

        cases = [
            ("listed", self.first[0], 0, "  Sheet: ok, First Disc.cue\n", "ok", False, None),
            ("rewritten", self.first[1], 0,
             "  Sheet: mismatch, First Disc.cue: the datafile has %s; the cue sheet has %s\n"
             % (values(listed), values(merged)), "mismatch", False,
             'kovra: warning: the cue sheet %s differs from the datafile\'s "First Disc.cue"; its track files '
             'are those of "First Disc"\n' % self.first[1]),
            ("line ends", crlf, 0, "  Sheet: mismatch, First Disc.cue: it differs from the datafile's only in its "
             "line ends\n", "mismatch", True, "differs from the datafile's \"First Disc.cue\" only in its line ends"),
        ]
        for label, sheet, status, line, json_status, line_ends, warning in cases:
            with self.subTest(label):
                result = run("verify", "--dat", self.datafile, sheet)
                self.assertEqual(result.returncode, status, result.stderr)
                text = result.stdout.decode()
                self.assertIn("  Track 2: ok, First Disc (Track 2).bin\n" + line, text)
                if warning is None:
                    self.assertEqual(result.stderr, b"")
                else:
                    self.assertIn(warning, result.stderr.decode())
                report = json.loads(run("verify", "--json", "--dat", self.datafile, sheet).stdout)
                found = report["datafile"]
                self.assertEqual((found["status"], report["ok"]), ("ok", True))
                self.assertEqual((found["sheet"]["status"], found["sheet"]["rom"], found["sheet"]["only_line_ends"]),
                                 (json_status, "First Disc.cue", line_ends))
                with open(sheet, "rb") as sheet_file:
                    self.assertEqual(found["sheet"]["image"]["sha1"], hashlib.sha1(sheet_file.read()).hexdigest())
                self.assertEqual(found["sheet"]["datafile"]["sha1"], hashlib.sha1(listed).hexdigest())
        # Tracks that differ fail the sheet, and its sheet is named too.
        with open(self.path("First Disc.bin"), "r+b") as data:
            data.seek(5000)
            data.write(b"\x00\x01")
        result = run("verify", "--dat", self.datafile, self.first[1])
        self.assertEqual(result.returncode, 1)
        self.assertIn(b'"First Disc": 1 track differs; the cue sheet differs as well\n', result.stderr)
        self.assertNotIn(b"warning", result.stderr)

    def test_roms_that_are_neither_tracks_nor_the_sheet(self):
        extra = '    <rom name="GAME.sbi" size="16" crc="12345678"/>\n'
        datafile = self.write("extra.dat", self.datafile_text(
            [("First Disc", self.first[2], self.first[0]), ("Second Disc", self.second[2], None)], extra))
        result = run("verify", "--dat", datafile, self.first[0], self.second[0])
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertIn("  Sheet: ok, First Disc.cue\n  Not checked: First Disc.sbi\n", text)
        self.assertIn("  Sheet: not listed, the game lists no cue sheet\n  Not checked: Second Disc.sbi\n", text)
        self.assertNotIn("Missing", text)
        report = json.loads(run("verify", "--json", "--dat", datafile, self.first[0], self.second[0]).stdout)
        self.assertEqual([(sheet["datafile"]["missing"], sheet["datafile"]["not_checked"]) for sheet in report],
                         [([], ["First Disc.sbi"]), ([], ["Second Disc.sbi"])])
        self.assertEqual(report[1]["datafile"]["sheet"]["status"], "not_listed")
        # A track file left out of a sheet is still missing beside them.
        only_first = self.write("only-first.cue", 'FILE "First Disc (Track 1).bin" BINARY\n'
                                                  "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
        result = run("verify", "--dat", datafile, only_first)
        self.assertEqual(result.returncode, 1)
        self.assertIn("  Missing: First Disc (Track 2).bin\n  Sheet: mismatch, First Disc.cue: ",
                      result.stdout.decode())

    def test_zipped_datafile(self):
        import zipfile
        archive = self.path("discs.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as output:
            output.write(self.datafile, "Test discs (20261231).dat")
        result = run("verify", "--dat", archive, *self.sheets())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().count("Game: First Disc\n"), 2)

    def test_datafiles_that_cannot_be_used(self):
        good = self.datafile_text([("First Disc", self.first[2])])
        cases = [
            ("malformed", good.replace("</game>", "</gam>"), "malformed XML: mismatched tag"),
            ("truncated", good[: len(good) // 2], "the datafile is truncated"),
            ("clrmamepro", 'clrmamepro (\n\tname "Test discs"\n)\n\ngame (\n\tname "First Disc"\n)\n',
             "clrmamepro's text form"),
            ("no hashes", good.replace('crc="00000000"', ""), "has no hashes"),
            ("duplicate", self.datafile_text([("First Disc", self.first[2]), ("First Disc", self.second[2])]),
             'two games are named "First Disc"'),
            ("another root", "<games><game name='x'/></games>", "not the <datafile>"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                datafile = self.write("bad.dat", text)
                result = run("verify", "--dat", datafile, self.first[0])
                self.assertEqual(result.returncode, 1, label)
                self.assertEqual(result.stdout, b"", label)
                self.assertIn(message, result.stderr.decode(), label)
                self.assertTrue(result.stderr.decode().startswith("kovra: %s:" % datafile), result.stderr)
        result = run("verify", "--dat", self.path("absent.dat"), self.first[0])
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertIn("No such file or directory", result.stderr.decode())

    def test_collection_below_folders_in_one_run(self):
        os.makedirs(self.path("collection/sub"))
        for sheet in (self.first[0], self.second[1]):
            folder = self.path("collection/sub" if sheet == self.second[1] else "collection")
            with open(sheet, encoding="utf-8") as sheet_file:
                lines = sheet_file.read().splitlines()
            for line in lines:
                if line.startswith("FILE"):
                    name = line.split('"')[1]
                    shutil.copy(self.path(name), os.path.join(folder, name))
            shutil.copy(sheet, folder)
        result = run("verify", "--dat", self.datafile, "-r", self.path("collection"))
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertIn("2 verified, 0 mismatched, 0 unknown, 0 failed to read", text)
        self.assertLess(text.index("First Disc-split.cue"), text.index("Second Disc-merged.cue"))
        plain = run("verify", "-r", self.path("collection"))
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertIn("2 verified", plain.stdout.decode())
        # One progress line for the whole run, ended once.
        status, seen = run_on_terminal("verify", "-r", self.path("collection"))
        self.assertEqual(status, 0, seen)
        self.assertIn(b"\r[", seen)
        self.assertEqual(seen.count(b"\n"), 1, seen)
        empty = run("verify", "-r", self.path("collection/none"))
        self.assertEqual(empty.returncode, 1)

    def test_output_is_the_same_whatever_the_number_of_threads(self):
        with open(self.path("First Disc (Track 1).bin"), "r+b") as data:
            for sector in (3, 17, 29):
                data.seek(sector * image.RAW_SECTOR_SIZE + 700)
                data.write(b"\xff")
        # Sheets side by side print as one after another: a sheet that does
        # not open among them, each sheet's lines on standard error after its
        # report.
        sheets = [self.sheets()[0], self.path("absent.cue"), *self.sheets()[1:]]
        outputs = set()
        for jobs in ("1", "2", "3", "8"):
            for form in ([], ["--json"]):
                result = run("verify", "-j", jobs, *form, "--hashes", "--dat", self.datafile, *sheets)
                self.assertEqual(result.returncode, 1)
                outputs.add((tuple(form), result.stdout, result.stderr))
        self.assertEqual(len(outputs), 2, outputs)
        self.assertEqual(run("verify", "-j", "0", self.first[0]).returncode, 2)


class TrackOutputTest(ToolTest):
    def wav_of(self, path):
        with wave.open(path, "rb") as sound:
            return (sound.getnchannels(), sound.getsampwidth() * 8, sound.getframerate(),
                    sound.readframes(sound.getnframes()))

    def test_raw_tracks_are_their_byte_ranges(self):
        cue, _ = self.two_track_image(30 * image.RAW_SECTOR_SIZE)
        with open(self.path("two.bin"), "rb") as data:
            stored = data.read()
        output = self.path("track.bin")
        for number, (start, end) in enumerate(((0, 20), (20, 30)), 1):
            with self.subTest(track=number):
                result = run("read", "--track", str(number), "--raw", "--md5", "-o", output, cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(output, "rb") as produced:
                    expected = stored[start * image.RAW_SECTOR_SIZE : end * image.RAW_SECTOR_SIZE]
                    self.assertEqual(produced.read(), expected)
                self.assertEqual(result.stdout.decode(), "MD5 (%s) = %s\n" % (output, hashlib.md5(expected).hexdigest()))

    def test_wav_files_hold_the_samples(self):
        samples = image.audio_sectors(12)
        swapped = b"".join(samples[i + 1 : i + 2] + samples[i : i + 1] for i in range(0, len(samples), 2))
        self.write("audio.bin", samples)
        self.write("motorola.bin", swapped)
        with wave.open(self.path("audio.wav"), "wb") as sound:
            sound.setnchannels(2)
            sound.setsampwidth(2)
            sound.setframerate(44100)
            sound.writeframes(samples)
        cue = self.write(
            "audio.cue",
            'FILE "audio.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
            'FILE "motorola.bin" MOTOROLA\n  TRACK 02 AUDIO\n    INDEX 01 00:00:12\n'
            'FILE "audio.wav" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:24\n',
        )
        output = self.path("out.wav")
        for number in (1, 2, 3):
            with self.subTest(track=number):
                result = run("read", "--track", str(number), "--wav", "-o", output, cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.wav_of(output), (2, 16, 44100, samples))
        # The WAVE file's header is no audio: no partial sector, 12 sectors.
        info = run("info", "--json", cue)
        self.assertEqual(json.loads(info.stdout)["warnings"], [])
        self.assertEqual(json.loads(info.stdout)["tracks"][2]["number_of_sectors"], 12)
        with open(self.path("audio.wav"), "rb") as sound:
            header = sound.read(44)
        self.assertEqual(header[:4], b"RIFF")
        raw = run("read", "--track", "3", "--raw", cue)
        self.assertEqual(raw.stdout, samples)

    def test_refusals(self):
        cue, _ = self.split_image()
        cases = [
            (["--raw"], 2, "--raw needs --track"),
            (["--track", "2", "--raw", "--wav"], 2, "--raw cannot be combined with --wav"),
            (["--track", "1", "--wav", "-o", os.devnull], 1, "track 1 of %s is a MODE1/2352 track; --wav writes audio tracks only" % cue),
            # The stream would give zeros for an audio track.
            (["--track", "2", "-o", self.path("t2.wav")], 2,
             "track 2 of %s is an AUDIO track, which the disc stream reads as zeros; "
             "use --wav for a WAV file of its samples or --raw for its stored sectors" % cue),
        ]
        for options, status, message in cases:
            with self.subTest(options=options):
                result = run("read", cue, *options)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode())
        self.assertFalse(os.path.exists(self.path("t2.wav")))
        # The whole stream still reads the audio track's sectors as zeros.
        self.assertEqual(run("read", cue).stdout[30 * SECTOR :], bytes(20 * SECTOR))

    def test_read_failure_keeps_the_sectors_before(self):
        cue, _ = self.split_image()
        with open(self.path("data.bin"), "r+b") as data:
            data.truncate(10 * image.RAW_SECTOR_SIZE + 100)
        with open(self.path("data.bin"), "rb") as data:
            stored = data.read()
        output = self.path("track.bin")
        result = run("read", "--track", "1", "--raw", "-o", output, cue)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"read failed at sector 10 of track 1 (disc sector 10)", result.stderr)
        self.assertIn(b"bytes read before it are in %s.partial\n" % output.encode(), result.stderr)
        self.assertFalse(os.path.exists(output))
        with open(output + ".partial", "rb") as produced:
            self.assertEqual(produced.read(), stored[: 10 * image.RAW_SECTOR_SIZE])


class DamagedImageTest(ToolTest):
    def test_data_files_that_cannot_be_opened_are_explained(self):
        # The explanation is the cause on the one failure line; the library's
        # words come only under --verbose.
        raw, _ = mode1_track(0, 10)
        cases = [
            # A BIN cut inside track 1 of 2: the library sizes nothing.
            ("cut inside a track that is not the last",
             lambda: self.two_track_image(15 * image.RAW_SECTOR_SIZE + 100)[0],
             "kovra_handle_set_media_values: number of sectors value out of bounds.",
             "the data file two.bin is too short: its data ends at byte 35380, inside stored "
             "sector 15 (2352 bytes each) in track 1, but track 2 starts beyond it, at stored "
             "sector 20 (byte 47040)",
             "read failed at offset 30720 (sector 15), where the data of two.bin ends"),
            ("a track type that kovra does not know",
             lambda: (self.write("unknown.bin", raw), self.write(
                 "unknown.cue",
                 'FILE "unknown.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                 "  TRACK 02 MODE3/2352\n    INDEX 01 00:00:05\n"))[1],
             "kovra_handle_set_media_values: invalid track value: 1 - missing bytes per sector.",
             "track 2 has the type MODE3/2352, which kovra does not know",
             None),
        ]
        for label, make, library_message, explanation, read_message in cases:
            cue = make()
            output = self.path("out.iso")
            for command in (["info"], ["info", "--json"], ["verify"], ["read", "-o", output]):
                with self.subTest(label, command=command):
                    result = run(*command, cue)
                    self.assertEqual(result.returncode, 1)
                    stderr = result.stderr.decode()
                    self.assertTrue(stderr.startswith("kovra: cannot open the data files of %s: %s"
                                                      % (cue, explanation)), stderr)
                    self.assertNotIn(library_message, stderr)
                    self.assertIn(library_message, run(command[0], "-v", *command[1:], cue).stderr.decode())
                    if command[0] == "read":
                        self.assertFalse(os.path.exists(output))
                        if read_message:
                            self.assertIn(read_message, stderr)
                            self.assertIn("nothing was written", stderr)

    def test_layout_warnings(self):
        restart = "positions in this cue sheet seem to restart in each FILE; kovra counts them from the start of the first data file"
        raw_a, stream_a = mode1_track(0, 10)
        raw_b, stream_b = mode1_track(0, 8)

        def per_file():
            self.write("a.bin", raw_a)
            self.write("b.bin", raw_b)
            cue = self.write(
                "per-file.cue",
                'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                'FILE "b.bin" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n',
            )
            return cue, stream_a + stream_b

        def restarting():
            # Track 3 starts beyond the end of c.bin, so the positions fit no
            # reading: counted from a.bin, track 2 starts at 0 and reads b.bin
            # up to sector 6, where c.bin begins.
            raw_c, stream_c = mode1_track(20, 5)
            self.write("a.bin", raw_a)
            self.write("b.bin", raw_b)
            self.write("c.bin", raw_c)
            cue = self.write(
                "restart.cue",
                'FILE "a.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                'FILE "b.bin" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n'
                'FILE "c.bin" BINARY\n  TRACK 03 MODE1/2352\n    INDEX 01 00:00:06\n',
            )
            return cue, stream_b[: 6 * SECTOR] + stream_c

        def partly_in_the_stream():
            # data.bin holds 40 sectors, but track 2 of audio.bin starts at 30.
            cue, stream = self.split_image()
            raw, _ = mode1_track(0, 40)
            self.write("data.bin", raw)
            return cue, stream

        def cut_inside_the_last_track():
            cue, stream = self.two_track_image(25 * image.RAW_SECTOR_SIZE + 100)
            return cue, stream[: 25 * SECTOR]

        cases = [
            ("positions restart in each FILE", restarting,
             ["track 1 has 0 sectors", "the data file a.bin holds no sector of any track",
              "only 6 of the 8 stored sectors of the data file b.bin are in the disc stream", restart]),
            ("positions per data file", per_file, []),
            ("a data file partly in the stream", partly_in_the_stream,
             ["only 30 of the 40 stored sectors of the data file data.bin are in the disc stream"]),
            ("cut inside the last track", cut_inside_the_last_track,
             ["the last 100 bytes of the data file two.bin are not a whole stored sector (2352 bytes) and are not read"]),
            ("a sound image", lambda: self.split_image(), []),
        ]
        for label, make, warnings in cases:
            with self.subTest(label):
                cue, stream = make()
                expected = "".join("kovra: warning: %s\n" % warning for warning in warnings)
                info = run("info", "--json", cue)
                self.assertEqual(info.returncode, 0, info.stderr)
                self.assertEqual(json.loads(info.stdout)["warnings"], warnings)
                self.assertEqual(info.stderr.decode(), expected)
                output = self.path("out.iso")
                read = run("read", cue, "-o", output)
                self.assertEqual(read.returncode, 0, read.stderr)
                self.assertEqual(read.stderr.decode(), expected)
                with open(output, "rb") as produced:
                    self.assertEqual(produced.read(), stream)
                verify = run("verify", cue)
                self.assertEqual(verify.returncode, 1 if warnings else 0, verify.stderr)
                self.assertTrue(verify.stderr.decode().startswith(expected))
                if warnings:
                    self.assertIn("has %d warning" % len(warnings), verify.stderr.decode())

    def test_quiet_leaves_out_warnings_and_progress(self):
        cue, _ = self.two_track_image(25 * image.RAW_SECTOR_SIZE + 100)
        output = self.path("out.iso")
        for quiet in ("-q", "--quiet"):
            with self.subTest(quiet):
                info = run("info", quiet, cue)
                self.assertEqual((info.returncode, info.stderr), (0, b""))
                status, seen = run_on_terminal("read", quiet, cue, "-o", output)
                self.assertEqual((status, seen), (0, b""))
                verify = run("verify", quiet, cue)
                self.assertEqual(verify.returncode, 1)
                self.assertEqual(verify.stderr.decode(), "kovra: the layout of %s has 1 warning\n" % cue)
        # Failures are still reported.
        self.assertEqual(run("info", "-q", self.path("missing.cue")).stderr.decode(),
                         "kovra: cannot open %s: No such file or directory\n" % self.path("missing.cue"))


def terminal_cells(text):
    """The cells that text takes on a terminal: two for wide characters, none
    for combining marks."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


def run_limited(*arguments, limit, value):
    """Runs kovra with the resource limit (resource.RLIMIT_*) set to value."""
    def set_limit():
        resource.setrlimit(limit, (value, resource.getrlimit(limit)[1]))
    return subprocess.run([KOVRA, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=set_limit, timeout=120, check=False)


# Makes the first pread(2) of at least 64 KiB fail with EIO, once: a read of
# the medium that fails and succeeds when tried again in smaller parts.
# A data file's byte at KOVRA_TEST_BAD_OFFSET cannot be read.
BAD_SECTOR_PREAD = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>
static ssize_t (*next)(int, void *, size_t, off_t);
static off_t bad = -1;
__attribute__((constructor)) static void start(void) {
    next = (ssize_t (*)(int, void *, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    const char *offset = getenv("KOVRA_TEST_BAD_OFFSET");
    if (offset != NULL) bad = (off_t)atoll(offset);
}
ssize_t pread(int descriptor, void *buffer, size_t count, off_t offset) {
    if (bad >= offset && bad < offset + (off_t)count) {
        errno = EIO;
        return -1;
    }
    return next(descriptor, buffer, count, offset);
}
"""

FLAKY_PREAD = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>
ssize_t pread(int descriptor, void *buffer, size_t count, off_t offset) {
    static int failed;
    static ssize_t (*next)(int, void *, size_t, off_t);
    if (next == 0) next = (ssize_t (*)(int, void *, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    if (!failed && count >= 65536) {
        failed = 1;
        errno = EIO;
        return -1;
    }
    return next(descriptor, buffer, count, offset);
}
"""


class RecoveredReadTest(ToolTest):
    def setUp(self):
        super().setUp()
        if SANITIZED:
            self.skipTest("the sanitizers' runtime must be the first library loaded")
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            self.skipTest("no C compiler for the failing pread")
        source = self.write("flaky.c", FLAKY_PREAD)
        self.shim = self.path("flaky.so")
        subprocess.run([compiler, "-shared", "-fPIC", "-o", self.shim, source, "-ldl"], check=True)
        self.data = b"".join(user_data(sector)[:SECTOR] for sector in range(200))
        self.write("disc.bin", self.data)
        self.cue = self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n')

    def flaky(self, *arguments):
        return run(*arguments, environment={"LD_PRELOAD": self.shim})

    def test_read_says_so_once_and_quiet_silences_it(self):
        output = self.path("disc.iso")
        result = self.flaky("read", self.cue, "-o", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output, "rb") as written:
            self.assertEqual(written.read(), self.data)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("kovra: warning: 1 read failed and then succeeded when read again "
                                            "sector by sector (the first at offset 0)"), lines)
        quiet = self.flaky("read", "-q", self.cue, "-o", output)
        self.assertEqual((quiet.returncode, quiet.stderr), (0, b""))

    def test_verify_counts_it(self):
        result = self.flaky("verify", self.cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"1 read failed and then succeeded sector by sector.", result.stdout)
        self.assertIn(b"kovra: warning: 1 read failed", result.stderr)
        report = json.loads(self.flaky("verify", "--json", self.cue).stdout)
        self.assertEqual((report["recovered_reads"], report["failed_sectors"], report["ok"]), (1, 0, True))
        self.assertEqual(json.loads(run("verify", "--json", self.cue).stdout)["recovered_reads"], 0)


class MessageTest(ToolTest):
    def test_counts_agree_with_their_nouns(self):
        # (damaged sectors of the data track, command, the failure's line after the sheet's name)
        cases = [
            ((5,), ["verify"], "kovra: 1 sector of {cue} cannot be read or converted or fails its checks\n"),
            ((5, 6, 20), ["verify"], "kovra: 3 sectors of {cue} cannot be read or converted or fail their checks\n"),
            ((5,), ["verify", "--no-edc"], "kovra: 1 sector of {cue} cannot be read or converted\n"),
            ((10,), ["read", "--offset", str(10 * SECTOR - 1), "-o", "{out}"],
             "; the 1 byte read before it is in {out}.partial\n"),
        ]
        for damaged, arguments, line in cases:
            with self.subTest(arguments=arguments, damaged=damaged):
                cue, _ = self.split_image()
                with open(self.path("data.bin"), "r+b") as data:
                    for sector in damaged:
                        data.seek(sector * image.RAW_SECTOR_SIZE + 3)
                        data.write(b"\x00")
                fields = {"cue": cue, "out": self.path("out.iso")}
                result = run(*[argument.format(**fields) for argument in arguments], cue)
                self.assertEqual(result.returncode, 1)
                self.assertIn(line.format(**fields), result.stderr.decode())
        with open(self.path("out.iso.partial"), "rb") as partial:
            self.assertEqual(len(partial.read()), 1)

    def test_one_plain_line_per_failure(self):
        # Every command gives the same line for a cue sheet or data file that
        # cannot be opened, and info --json the same in "message".
        raw, _ = mode1_track(0, 4)

        def disc_image_beside_its_sheet():
            self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
            return self.write("disc.bin", raw)

        def fifo():
            os.mkfifo(self.path("fifo.cue"))
            return self.path("fifo.cue")

        def large_sheet():
            return self.write("large.cue", "REM COMMENT padding\n" * (4 * 1024 * 1024 // 20 + 1))

        cases = [
            ("missing cue sheet", lambda: self.path("missing.cue"),
             "cannot open {0}: No such file or directory"),
            ("missing data file",
             lambda: self.write("gone.cue", 'FILE "gone.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'),
             "cannot open the data file %s: No such file or directory" % self.path("gone.bin")),
            ("BIN given as the cue sheet", disc_image_beside_its_sheet,
             "{0} looks like a disc image, not a cue sheet; did you mean %s?" % self.path("disc.cue")),
            ("ISO without a cue sheet", lambda: self.write("lonely.iso", bytes(4096)),
             "{0} looks like a disc image, not a cue sheet"),
            ("directory", lambda: (os.mkdir(self.path("dir.cue")), self.path("dir.cue"))[1],
             "cannot open {0}: Is a directory"),
            ("FIFO", fifo, "{0} is not a regular file, so it cannot be a cue sheet"),
            ("UTF-16 text", lambda: self.write("wide.cue", 'FILE "a.bin" BINARY\n'.encode("utf-16")),
             "{0} is UTF-16 text; kovra reads cue sheets written in UTF-8 or in the codepage that --codepage names",
             ["--strict"]),
            ("larger than a cue sheet", large_sheet,
             "{0} is 4194320 bytes long, too large for a cue sheet (at most 4 MiB); give the cue sheet "
             "that names the image's data files"),
            ("cp1252 names without --codepage",
             lambda: self.write("cp1252.cue", 'FILE "caf\u00e9.bin" BINARY\n  TRACK 01 AUDIO\n'.encode("cp1252")),
             "cannot open {0}: a name in it is not UTF-8 (invalid 2nd UTF-8 character byte: 0x2e); they are "
             "text in codepages 1252, 1251, 1250, 932, 936, 949, 950, 1253, 1254, 1256, 1257, 1258, 874, but under "
             "none is every data file found; try --codepage with the one the sheet was written in"),
        ]
        for label, make, line, *options in cases:
            cue = make()
            expected = "kovra: %s\n" % line.format(cue)
            # A case that only the exact reading refuses names its options.
            extra = options[0] if options else []
            for command in (["info"], ["read", "-o", os.devnull], ["verify"]):
                with self.subTest(label, command=command[0]):
                    result = run(*command, *extra, cue)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(), expected)
            with self.subTest(label, command="info --json"):
                info = json.loads(run("info", "--json", *extra, cue).stdout)
                self.assertEqual(info["message"], expected[len("kovra: ") : -1])
                self.assertTrue(info["error"])

    def test_disc_image_is_refused_before_it_is_read(self):
        # 5 GiB, sparse on disk: reading it whole would need 5 GiB of memory.
        with open(self.path("huge.bin"), "wb") as data:
            data.truncate(5 << 30)
        self.write("huge.cue", "")
        expected = "kovra: %s looks like a disc image, not a cue sheet; did you mean %s?\n" % (
            self.path("huge.bin"), self.path("huge.cue"))
        # The sanitizers reserve more address space than any limit allows.
        result = run("info", self.path("huge.bin")) if SANITIZED else run_limited(
            "info", self.path("huge.bin"), limit=resource.RLIMIT_AS, value=512 << 20)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), expected)

    def test_syntax_error_in_one_line_with_its_place_and_hints(self):
        # The exact reading refuses what the lenient one would take.
        # (sheet, the line after "kovra: SHEET:", the hints)
        cases = {
            "first token": ("TRACK 01 AUDIO\n", "1:1: syntax error at TRACK", []),
            "unquoted name": ('REM a comment\nFILE Game Name (USA).bin BINARY\n  TRACK 01 MODE1/2352\n',
                              "2:11: syntax error at Name",
                              ['a name with blanks must be quoted: FILE "Game Name (USA).bin" BINARY (or read without --strict)']),
            "lower case": ('FILE "disc.bin" BINARY\r\n  track 01 MODE1/2352\r\n', "2:3: syntax error at track",
                           ["keywords are written in upper case: TRACK, not track (or read without --strict)"]),
            "byte order mark and UTF-8": ('\ufeffFILE "ä.bin" BINARY X\n', "1:21: syntax error at X", []),
        }
        for label, (text, expected, hints) in cases.items():
            with self.subTest(label):
                cue = self.write("bad.cue", text)
                result = run("info", "--strict", cue)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode().splitlines(),
                                 ["kovra: %s:%s" % (cue, expected)] + ["kovra: " + hint for hint in hints])
                # The library's own line shows only under --verbose, first of the library's messages.
                verbose = run("info", "--strict", "-v", cue).stderr.decode().splitlines()
                self.assertEqual(verbose[0], "kovra: %s:%s" % (cue, expected))
                self.assertTrue(verbose[1].startswith("  syntax error at token: "), verbose)

    def test_verbose_adds_the_library_backtrace(self):
        cue = self.write("gone.cue", 'FILE "gone.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        line = "kovra: cannot open the data file %s: No such file or directory" % self.path("gone.bin")
        for options in (["-v"], ["--verbose"], ["--verb"]):
            with self.subTest(options=options):
                result = run("verify", *options, cue)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(lines[0], line)
                self.assertGreater(len(lines), 2)
                self.assertTrue(all(entry.startswith("  ") for entry in lines[1:]), lines)
                self.assertIn("  fennic_file_open_wide_with_error_code: no such file: %s." % self.path("gone.bin"),
                              lines)
                self.assertTrue(lines[-1].startswith("  kovra_handle_open_data_files: "), lines)
        self.assertEqual(run("verify", cue).stderr.decode(), line + "\n")


class CodepageTest(ToolTest):
    def codepage_image(self, sheet_name, name, codepage):
        """A cue sheet written in codepage naming one data file; the data file
        itself is named in UTF-8, as on a Linux file system."""
        raw, stream = mode1_track(0, 4)
        self.write(name, raw)
        sheet = 'FILE "%s" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' % name
        return self.write(sheet_name, sheet.encode(codepage)), stream

    def test_names_decoded_from_the_codepage(self):
        # The cue sheet's own name stays UTF-8 whatever the codepage of its
        # contents.
        western, western_stream = self.codepage_image("disque \u00e9t\u00e9.cue", "caf\u00e9 \u00fc.bin", "cp1252")
        cyrillic, cyrillic_stream = self.codepage_image("\u0434\u0438\u0441\u043a.cue", "\u0434\u0438\u0441\u043a.bin", "cp1251")
        cases = [
            (western, "1252", "caf\u00e9 \u00fc.bin", western_stream),
            (western, "cp1252", "caf\u00e9 \u00fc.bin", western_stream),
            (western, "WINDOWS-1252", "caf\u00e9 \u00fc.bin", western_stream),
            (cyrillic, "1251", "\u0434\u0438\u0441\u043a.bin", cyrillic_stream),
            (cyrillic, "windows-1251", "\u0434\u0438\u0441\u043a.bin", cyrillic_stream),
        ]
        for cue, codepage, name, stream in cases:
            with self.subTest(codepage=codepage, name=name):
                info = run("info", "--json", "--codepage", codepage, cue)
                self.assertEqual(info.returncode, 0, info.stderr)
                data_file = json.loads(info.stdout)["data_files"][0]
                self.assertEqual((data_file["name"], data_file["size"]), (name, 4 * image.RAW_SECTOR_SIZE))
                self.assertEqual(run("read", "--codepage=%s" % codepage, cue).stdout, stream)
        # Given a codepage that decodes the names into others, kovra looks
        # for those.
        result = run("info", "--codepage", "1252", cyrillic)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot open the data file", result.stderr)

    def test_codepage_found_by_the_data_files(self):
        cyrillic, cyrillic_stream = self.codepage_image("cyrillic.cue", "\u0434\u0438\u0441\u043a.bin", "cp1251")
        japanese, japanese_stream = self.codepage_image("japanese.cue", "\u30c7\u30a3\u30b9\u30af.bin", "cp932")
        for cue, codepage, stream in ((cyrillic, 1251, cyrillic_stream), (japanese, 932, japanese_stream)):
            with self.subTest(codepage=codepage):
                result = run("read", cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, stream)
                self.assertEqual(result.stderr.decode(),
                                 "kovra: warning: the names in %s are not UTF-8: read in codepage %d, under which "
                                 "every data file is found\n" % (cue, codepage))
        # Where no codepage finds the data files, the hint names those under
        # which the names are text.
        gone = self.write("gone.cue", 'FILE "\u0434\u0438\u0441\u043a 2.bin" BINARY\n  TRACK 01 AUDIO\n'.encode("cp1251"))
        result = run("info", gone)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"they are text in codepages 1252, 1251, 1250,", result.stderr)

    def test_unsupported_codepage_is_a_usage_error(self):
        for codepage in ("1255", "klingon", "cp", "iso-8859-12", "99999999"):
            with self.subTest(codepage=codepage):
                result = run("info", "--codepage", codepage, "x.cue")
                self.assertEqual(result.returncode, 2)
                self.assertIn("kovra info: unsupported codepage '%s'" % codepage, result.stderr.decode())


class CommandLineTest(ToolTest):
    def test_usage(self):
        cue, _ = self.split_image()
        cases = [
            ([], 2, "stderr", "missing command"),
            (["--help"], 0, "stdout", "Usage: kovra COMMAND"),
            (["--version"], 0, "stdout", "library version 20150105"),
            (["frob", cue], 2, "stderr", "unknown command 'frob'\n"),
            # Did you mean: a misspelled command or long option, a command forgotten.
            (["inf", cue], 2, "stderr", "unknown command 'inf'; did you mean 'info'?\n"),
            (["verfiy", cue], 2, "stderr", "unknown command 'verfiy'; did you mean 'verify'?\n"),
            ([cue], 2, "stderr", "kovra: missing command; did you mean 'kovra info %s'?\n" % cue),
            ([cue + ".missing.cue"], 2, "stderr", "unknown command '%s.missing.cue'\n" % cue),
            (["read", "--tarck", "1", cue], 2, "stderr", "unrecognized option '--tarck'; did you mean '--track'?\n"),
            (["info", "--jsno", cue], 2, "stderr", "unrecognized option '--jsno'; did you mean '--json'?\n"),
            (["verify", "--no-ecd", cue], 2, "stderr", "unrecognized option '--no-ecd'; did you mean '--no-edc'?\n"),
            (["--hepl"], 2, "stderr", "kovra: unrecognized option '--hepl'; did you mean '--help'?\n"),
            (["info", "--help"], 0, "stdout", "--no-data-files"),
            (["read", "-h"], 0, "stdout", "--sha256"),
            (["verify", "--help"], 0, "stdout", "Usage: kovra verify"),
            (["info"], 2, "stderr", "missing cue sheet operand"),
            (["read", cue, cue], 2, "stderr", "extra operand"),
            (["read", "--bogus", cue], 2, "stderr", "unrecognized option '--bogus'"),
            (["read", cue, "-x"], 2, "stderr", "invalid option -- 'x'"),
            (["read", cue, "--offset"], 2, "stderr", "option '--offset' requires an argument"),
            (["read", cue, "--size", "-1"], 2, "stderr", "invalid byte count '-1'"),
            (["read", cue, "--offset", "9223372036854775808"], 2, "stderr", "invalid byte count"),
            (["read", "--sha256=yes", cue], 2, "stderr", "option '--sha256' doesn't allow an argument"),
            (["read", "--sha=yes", cue], 2, "stderr", "option '--sha256' doesn't allow an argument"),
            (["info", "--help=x", cue], 2, "stderr", "option '--help' doesn't allow an argument"),
            (["--help=x"], 2, "stderr", "kovra: option '--help' doesn't allow an argument"),
            (["read", "--s", cue], 2, "stderr", "option '--s' is ambiguous; possibilities: '--size' '--sha256'"),
            (["--ver"], 0, "stdout", "library version 20150105"),
            (["info", "--json", "-xq", cue], 2, "stderr", "invalid option -- 'x'"),
            (["info", "--version"], 0, "stdout", "library version 20150105"),
            (["read", "-V"], 0, "stdout", "library version 20150105"),
            (["verify", "--version"], 0, "stdout", "library version 20150105"),
        ]
        for arguments, status, stream, text in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, getattr(result, stream).decode("ascii"))

    def test_failing_standard_output(self):
        cue, _ = self.split_image()
        for arguments in (["--help"], ["--version"], ["info", "--help"], ["info", "--version"],
                          ["info", cue], ["read", cue]):
            with self.subTest(arguments=arguments):
                with open("/dev/full", "wb") as full:
                    result = run(*arguments, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"kovra: cannot write to standard output", result.stderr)


PREGAP = 150  # the 2-second INDEX 00 pregaps of the audio tracks


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


class TrackFilesTest(ToolTest):
    """A disc gives the same per-track results whether it is stored as one
    BIN or as one BIN per track cut at INDEX 00, and split, merge and extract
    write its track files."""

    def iso_track(self):
        """A MODE1/2352 track holding a small ISO 9660 file system."""
        blocks = image.iso9660_blocks("KOVRA_TABLE", [("README.TXT", b"a mixed-mode disc\n" * 40)],
                                      minimum_blocks=32)
        return b"".join(image.mode1_sector(s, block) for s, block in enumerate(blocks)), b"".join(blocks)

    def discs(self):
        """The two discs of the table: (label, data track type, raw data
        track, its user data, audio track lengths after their pregaps)."""
        raw, iso = self.iso_track()
        mode2 = b"".join(mode2_sector(s, 1) for s in range(24))
        return [
            ("MODE1 and three audio tracks", "MODE1/2352", raw, iso, [40, 30, 20]),
            ("MODE2 form 1 and two audio tracks", "MODE2/2352", mode2,
             b"".join(user_data(s) for s in range(24)), [25, 35]),
        ]

    def track_files(self, data, lengths):
        """The track files as dump databases cut them: the data track, then
        each audio track from its INDEX 00."""
        files = [data]
        for number, length in enumerate(lengths):
            # Distinct samples per track, so that a misplaced sector shows.
            files.append(image.audio_sectors(PREGAP + length, frequency=300.0 + 100 * number))
        return files

    def write_forms(self, kind, files):
        """The disc as one BIN and as one BIN per track; returns both sheets."""
        self.write("single.bin", b"".join(files))
        single = ['FILE "single.bin" BINARY', "  TRACK 01 %s" % kind, "    INDEX 01 00:00:00"]
        split = ['FILE "split (Track 1).bin" BINARY', "  TRACK 01 %s" % kind, "    INDEX 01 00:00:00"]
        self.write("split (Track 1).bin", files[0])
        start = len(files[0]) // image.RAW_SECTOR_SIZE
        for number, contents in enumerate(files[1:], 2):
            self.write("split (Track %d).bin" % number, contents)
            single += ["  TRACK %02d AUDIO" % number, "    INDEX 00 %s" % image.msf(start),
                       "    INDEX 01 %s" % image.msf(start + PREGAP)]
            split += ['FILE "split (Track %d).bin" BINARY' % number, "  TRACK %02d AUDIO" % number,
                      "    INDEX 00 00:00:00", "    INDEX 01 00:02:00"]
            start += len(contents) // image.RAW_SECTOR_SIZE
        return self.write("single.cue", crlf(single)), self.write("split.cue", crlf(split))

    def read(self, cue, *options):
        output = self.path("out.bin")
        result = run("read", cue, *options, "-o", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output, "rb") as produced:
            return produced.read()

    def wav(self, cue, *options):
        output = self.path("out.wav")
        self.assertEqual(run("read", cue, *options, "-o", output).returncode, 0)
        with wave.open(output, "rb") as sound:
            return sound.readframes(sound.getnframes())

    def test_both_forms_give_the_track_files(self):
        for label, kind, data, user, lengths in self.discs():
            with self.subTest(label):
                files = self.track_files(data, lengths)
                extents, first = [], 0
                for number, contents in enumerate(files):
                    sectors = len(contents) // image.RAW_SECTOR_SIZE
                    extents.append([first, sectors, PREGAP if number else 0])
                    first += sectors
                for cue in self.write_forms(kind, files):
                    info = json.loads(run("info", "--json", cue).stdout)
                    self.assertEqual([[t["first_sector"], t["own_sectors"], t["pregap"]] for t in info["tracks"]],
                                     extents, cue)
                    self.assertEqual(self.read(cue, "--track", "1"), user)
                    for number, contents in enumerate(files, 1):
                        pregap = PREGAP * image.RAW_SECTOR_SIZE if number > 1 else 0
                        following = files[number][: PREGAP * image.RAW_SECTOR_SIZE] if number < len(files) else b""
                        gaps = {"own": contents, "none": contents[pregap:],
                                "previous": contents[pregap:] + following}
                        for where, expected in gaps.items():
                            self.assertEqual(self.read(cue, "--track", str(number), "--raw", "--gaps", where),
                                             expected, (cue, number, where))
                            if number > 1:
                                self.assertEqual(self.wav(cue, "--track", str(number), "--wav", "--gaps", where),
                                                 expected, (cue, number, where))
                    report = json.loads(run("verify", "--json", "--hashes", cue).stdout)
                    self.assertTrue(report["ok"], report)
                    self.assertIsNone(report["outside_tracks"])
                    self.assertEqual(
                        [[t["hashes"][key] for key in ("size", "crc32", "md5", "sha1")] for t in report["tracks"]],
                        [[len(f), "%08x" % zlib.crc32(f), hashlib.md5(f).hexdigest(), hashlib.sha1(f).hexdigest()]
                         for f in files])

    def test_split_and_merge_round_trips(self):
        for disc, (label, kind, data, _, lengths) in enumerate(self.discs()):
            with self.subTest(label):
                files = self.track_files(data, lengths)
                single, split = self.write_forms(kind, files)
                for cue in (single, split):
                    directory = self.path("out-%d-%s" % (disc, os.path.basename(cue)))
                    os.mkdir(directory)
                    result = run("split", cue, "-d", directory)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    stem = os.path.basename(cue)[:-4]
                    for number, contents in enumerate(files, 1):
                        with open(os.path.join(directory, "%s (Track %d).bin" % (stem, number)), "rb") as f:
                            self.assertEqual(f.read(), contents, (cue, number))
                    sheet = os.path.join(directory, stem + ".cue")
                    with open(sheet, "rb") as f:
                        text = f.read().decode()
                    self.assertIn('FILE "%s (Track 2).bin" BINARY\r\n  TRACK 02 AUDIO\r\n'
                                  "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n" % stem, text)
                    self.assertEqual(json.loads(run("info", "--json", sheet).stdout)["tracks"][1]["own_sectors"],
                                     PREGAP + lengths[0])
                    self.assertEqual(self.read(sheet), self.read(cue))

                    merged = os.path.join(directory, "merged.cue")
                    result = run("merge", sheet, "-o", merged)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(os.path.join(directory, "merged.bin"), "rb") as f:
                        self.assertEqual(f.read(), b"".join(files))
                    self.assertEqual(self.read(merged), self.read(single))
                    again = os.path.join(directory, "again")
                    os.mkdir(again)
                    self.assertEqual(run("split", merged, "-d", again).returncode, 0)
                    for number, contents in enumerate(files, 1):
                        with open(os.path.join(again, "merged (Track %d).bin" % number), "rb") as f:
                            self.assertEqual(f.read(), contents)

    def test_extract_writes_every_track(self):
        label, kind, data, user, lengths = self.discs()[0]
        files = self.track_files(data, lengths)
        for cue in self.write_forms(kind, files):
            for gaps in ("own", "none"):
                directory = self.path("extract-%s-%s" % (gaps, os.path.basename(cue)))
                os.mkdir(directory)
                result = run("extract", cue, "-d", directory, "--gaps", gaps)
                self.assertEqual(result.returncode, 0, result.stderr)
                stem = os.path.basename(cue)[:-4]
                with open(os.path.join(directory, "%s (Track 1).iso" % stem), "rb") as f:
                    iso = f.read()
                self.assertEqual(iso, user)
                for number, contents in enumerate(files[1:], 2):
                    with wave.open(os.path.join(directory, "%s (Track %d).wav" % (stem, number)), "rb") as sound:
                        samples = sound.readframes(sound.getnframes())
                    self.assertEqual(samples, contents[PREGAP * image.RAW_SECTOR_SIZE if gaps == "none" else 0:])
                self.assertEqual(result.stdout.decode().splitlines()[0],
                                 os.path.join(directory, "%s (Track 1).iso" % stem))
        if shutil.which("isoinfo") is not None:
            listing = subprocess.run(["isoinfo", "-l", "-i", os.path.join(directory, "split (Track 1).iso")],
                                     capture_output=True, check=False)
            self.assertEqual(listing.returncode, 0, listing.stderr)
            self.assertIn(b"README.TXT;1", listing.stdout)

    def test_damaged_sector_stops_the_copy_unless_keep_going(self):
        label, kind, data, _, lengths = self.discs()[0]
        files = self.track_files(data, lengths)
        damaged = bytearray(files[0])
        damaged[5 * image.RAW_SECTOR_SIZE + 100] ^= 0x10
        files[0] = bytes(damaged)
        single, _ = self.write_forms(kind, files)
        directory = self.path("damaged")
        os.mkdir(directory)
        result = run("split", single, "-d", directory)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"sector 5 of track 1 (disc sector 5) is damaged: the EDC does not match", result.stderr)
        self.assertEqual(os.listdir(directory), [])
        result = run("split", single, "-d", directory, "--keep-going")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"is damaged: the EDC does not match; copied as stored", result.stderr)
        with open(os.path.join(directory, "single (Track 1).bin"), "rb") as f:
            self.assertEqual(f.read(), files[0])
        self.assertTrue(os.path.exists(os.path.join(directory, "single.cue")))

    def test_extract_keeps_going_past_a_sector_that_cannot_be_converted(self):
        # The disc stream refuses a MODE1 sector whose sync pattern is broken
        # and a MODE2 one whose sub-header differs from its copy; each also
        # has a flipped byte of user data, which the ISO image keeps as stored.
        for (label, kind, data, user, lengths), framing, user_at, reason in zip(
                self.discs(), (1, 18), (16, 24),
                (b"the synchronisation pattern is damaged", b"the XA sub-header is damaged")):
            with self.subTest(label):
                damaged = bytearray(data)
                damaged[3 * image.RAW_SECTOR_SIZE + framing] ^= 0x01
                damaged[3 * image.RAW_SECTOR_SIZE + user_at + 100] ^= 0x40
                expected = bytearray(user)
                expected[3 * SECTOR + 100] ^= 0x40
                files = self.track_files(bytes(damaged), lengths)
                for cue in self.write_forms(kind, files):
                    directory = self.path("unconverted-%s-%s" % (kind[:5], os.path.basename(cue)))
                    os.mkdir(directory)
                    result = run("extract", cue, "-d", directory)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"sector 3 of track 1 (disc sector 3) is damaged: " + reason, result.stderr)
                    self.assertEqual(os.listdir(directory), [])
                    result = run("extract", cue, "-d", directory, "--keep-going")
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(b"(disc sector 3) is damaged: " + reason + b"; its user data copied as stored",
                                  result.stderr)
                    self.assertIn(b"1 damaged sector of %s copied as stored" % cue.encode(), result.stderr)
                    stem = os.path.basename(cue)[:-4]
                    with open(os.path.join(directory, "%s (Track 1).iso" % stem), "rb") as f:
                        self.assertEqual(f.read(), bytes(expected), cue)
                    self.assertEqual(len(os.listdir(directory)), len(files))

    def test_bytes_outside_every_track_are_never_left_out_silently(self):
        # A lead-out stored between the sessions of one BIN, and a data file
        # that ends with part of a sector.
        raw, _ = mode1_track(0, 10)
        self.write("sessions.bin", raw + image.audio_sectors(30) + mode1_track(40, 8)[0])
        sessions = self.write("sessions.cue", 'REM SESSION 01\nFILE "sessions.bin" BINARY\n'
                              "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                              "    INDEX 01 00:00:10\nREM LEAD-OUT 00:00:30\nREM SESSION 02\n"
                              "  TRACK 03 MODE1/2352\n    INDEX 01 00:00:40\n")
        self.write("a.bin", image.audio_sectors(20) + b"x" * 1000)
        self.write("b.bin", image.audio_sectors(30))
        tail = self.write("tail.cue", 'FILE "a.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                          'FILE "b.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n')
        cases = [(sessions, b"10 stored sectors of sessions.bin (bytes 70560 to 94079, after track 2)"),
                 (tail, b"1000 bytes of a.bin (bytes 47040 to 48039, after track 1)")]
        for cue, run_in_words in cases:
            stem = os.path.basename(cue)[:-4]
            for command in ("split", "merge"):
                with self.subTest(cue=stem, command=command):
                    directory = self.path("%s-%s" % (command, stem))
                    os.mkdir(directory)
                    target = ["-d", directory] if command == "split" else ["-o", os.path.join(directory, "m.cue")]
                    result = run(command, cue, *target)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b": " + run_in_words + b", outside every track's own sectors; --keep-going",
                                  result.stderr)
                    self.assertEqual(os.listdir(directory), [])
                    result = run(command, "--quiet", cue, *target, "--keep-going")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(b"left out of ", result.stderr)
                    self.assertIn(run_in_words, result.stderr)
                    self.assertEqual(len(os.listdir(directory)), 4 if stem == "sessions" and command == "split"
                                     else 3 if command == "split" else 2)

    def test_refusals(self):
        label, kind, data, _, lengths = self.discs()[1]
        single, split = self.write_forms(kind, self.track_files(data, lengths))
        # Splitting a split image into its own directory would write over its files.
        result = run("split", split, "-d", self.directory)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"is a file of the image itself; refusing to overwrite it", result.stderr)
        result = run("merge", single, "-o", single)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"refusing to overwrite it", result.stderr)
        self.assertEqual(run("merge", single).returncode, 2)
        self.assertEqual(run("extract", single, "--gaps", "some").returncode, 2)
        self.assertEqual(run("read", single, "--track", "1", "--gaps", "own").returncode, 2)

    def test_several_sheets(self):
        label, kind, data, _, lengths = self.discs()[1]
        single, split = self.write_forms(kind, self.track_files(data, lengths))
        missing = self.path("missing.cue")
        for command in ("info", "verify"):
            with self.subTest(command):
                result = run(command, "--json", single, split)
                self.assertEqual(result.returncode, 0, result.stderr)
                reports = json.loads(result.stdout)
                self.assertEqual([r["cue_sheet"] for r in reports], [single, split])
                result = run(command, "--json", single, missing)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(json.loads(result.stdout)), 2)
                text = run(command, single, split).stdout.decode()
                self.assertIn(single, text)
                self.assertIn(split, text)
        directory = self.path("both")
        os.mkdir(directory)
        result = run("extract", single, missing, split, "-d", directory)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(os.listdir(directory)), 6)


    def test_split_keeps_the_sheets_lines_and_names_ten_tracks(self):
        self.write("ten.bin", image.audio_sectors(10 * 4))
        lines = ["REM GENRE Game", 'CATALOG 0000000000000', 'PERFORMER "Someone"', 'TITLE "Ten"',
                 'FILE "ten.bin" BINARY']
        for number in range(1, 11):
            lines += ["  TRACK %02d AUDIO" % number, "    FLAGS DCP", '    TITLE "Song %d"' % number,
                      "    INDEX 01 %s" % image.msf(4 * (number - 1))]
        lines.insert(8, "    ISRC USABC1234567")
        # A lone carriage return ends a line, as the library reads it; a line
        # with another control character is left out.
        cue = self.write("ten.cue", "\n".join(lines) + '\nREM COMMENT a\rTITLE "x"\nREM \x0bFILE "y.bin"\n')
        directory = self.path("ten")
        os.mkdir(directory)
        result = run("split", cue, "-d", directory)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(directory)),
                         sorted(["ten (Track %02d).bin" % number for number in range(1, 11)] + ["ten.cue"]))
        with open(os.path.join(directory, "ten.cue"), "rb") as f:
            text = f.read().decode()
        self.assertTrue(text.startswith(crlf(lines[:4]) + 'FILE "ten (Track 01).bin" BINARY\r\n'
                                        "  TRACK 01 AUDIO\r\n    FLAGS DCP\r\n"
                                        '    TITLE "Song 1"\r\n    ISRC USABC1234567\r\n'
                                        "    INDEX 01 00:00:00\r\n"), text)
        self.assertTrue(text.endswith('FILE "ten (Track 10).bin" BINARY\r\n  TRACK 10 AUDIO\r\n'
                                      '    FLAGS DCP\r\n    TITLE "Song 10"\r\n    REM COMMENT a\r\n'
                                      '    TITLE "x"\r\n    INDEX 01 00:00:00\r\n'), text)
        self.assertNotIn("y.bin", text)


    def test_progress_bars_on_a_terminal(self):
        label, kind, data, _, lengths = self.discs()[1]
        single, _ = self.write_forms(kind, self.track_files(data, lengths))
        for options, shown in (([], True), (["--no-progress"], False), (["--quiet"], False)):
            with self.subTest(options=options):
                directory = self.path("bars-%d" % len(os.listdir(self.directory)))
                os.mkdir(directory)
                status, seen = run_on_terminal("extract", single, "-d", directory, *options)
                self.assertEqual(status, 0)
                # One bar a file: the ISO image and two WAV files.
                self.assertEqual(seen.count(b"100%"), 3 if shown else 0, seen)


class VerifyPregapTest(ToolTest):
    def test_a_data_pregap_without_error_codes_is_its_own_finding(self):
        # A MODE1/2352 track after an audio track, its 2-sector pregap
        # written without error codes, as pregaps often are.
        raw, _ = mode1_track(8, 10)
        pregap = b"".join(image.mode1_sector(s, user_data(s), error_codes=False) for s in (8, 9))
        self.write("disc.bin", image.audio_sectors(8) + pregap + raw[2 * image.RAW_SECTOR_SIZE:])
        cue = self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                         "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:08\n    INDEX 01 00:00:10\n")
        result = run("verify", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertRegex(text, r"\n +2 +MODE1/2352 +8 +10 +2 +ok; 2 pregap sectors fail their checks\n")
        self.assertIn("Track 2, pregap sectors that fail their checks", text)
        report = json.loads(run("verify", "--json", cue).stdout)
        self.assertEqual(report["tracks"][1]["pregap_failed_sectors"], 2)
        self.assertEqual(report["tracks"][1]["failed_sectors"], 0)
        self.assertTrue(report["ok"])


def long_options(command):
    """The long options that `kovra COMMAND --help` lists."""
    text = run(command, "--help").stdout.decode()
    return set(re.findall(r"^ +(?:-\w, )?--([a-z0-9-]+)", text, re.MULTILINE))


class LenientReadingTest(ToolTest):
    def test_warnings_name_the_line_and_leave_verify_to_the_data(self):
        raw, stream = mode1_track(0, 4)
        self.write("disc.bin", raw)
        cue = self.write("disc.cue", "file disc.bin binary\n  track 1 mode1/2352\n    index 01 00:00:00\n")
        result = run("verify", cue)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertIn("kovra: warning: %s:1: the keyword file read as FILE" % cue, lines)
        self.assertIn("kovra: warning: %s:2: the number 1 read as a number of two digits" % cue, lines)
        self.assertEqual(run("read", cue).stdout, stream)
        quiet = run("verify", "-q", cue)
        self.assertEqual((quiet.returncode, quiet.stderr), (0, b""))
        strict = run("verify", "--strict", cue)
        self.assertEqual(strict.returncode, 1)
        self.assertIn(b"disc.cue:1:1: syntax error at file", strict.stderr)

    def test_lenient_refusal_names_the_line(self):
        self.write("a.bin", bytes(image.RAW_SECTOR_SIZE * 100))
        cue = self.write("disc.cue", 'FILE "a.bin" BINARY\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n'
                                     'TRACK 02 AUDIO\n  INDEX 01 00:00:80\n')
        result = run("info", cue)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"line 5: the position 00:00:80 has frames of 75 or more", result.stderr)
        # The exact reading keeps its result, and the tool warns about it.
        strict = run("info", "--strict", cue)
        self.assertEqual(strict.returncode, 0, strict.stderr)
        self.assertEqual(strict.stderr.decode(),
                         "kovra: warning: %s:5: the position 00:00:80 has frames of 75 or more; the exact "
                         "reading takes it as sector 80\n" % cue)

    def test_utf16_sheet_is_decoded(self):
        raw, stream = mode1_track(0, 4)
        self.write("disc.bin", raw)
        sheet = 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
        for encoding in ("utf-16-le", "utf-16-be"):
            with self.subTest(encoding=encoding):
                cue = self.write("wide.cue", "\ufeff".encode(encoding) + sheet.encode(encoding))
                result = run("read", cue)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, stream)
                self.assertIn(b"UTF-16 text", result.stderr)

    @unittest.skipUnless(shutil.which("genisoimage") and shutil.which("isoinfo"), "needs genisoimage")
    def test_two_session_dump_form_places_the_data_track(self):
        # Three audio tracks of 300, 225 and 150 sectors, one BIN each; the
        # data track of session 2 begins after the lead-out, lead-in and
        # pregap lengths that the remarks give: 6750 + 4500 + 150 sectors.
        for name, count in (("t1.bin", 300), ("t2.bin", 225), ("t3.bin", 150)):
            self.write(name, bytes(image.RAW_SECTOR_SIZE * count))
        start = 675 + 6750 + 4500 + 150
        os.mkdir(self.path("files"))
        self.write("files/README.TXT", "two sessions\n")
        subprocess.run(["genisoimage", "-quiet", "-C", "0,%d" % start, "-o", self.path("session.iso"),
                        self.path("files")], check=True, stderr=subprocess.DEVNULL)
        with open(self.path("session.iso"), "rb") as iso:
            data = iso.read()
        count = len(data) // SECTOR
        self.write("t4.bin", b"".join(image.mode1_sector(start + index, data[index * SECTOR:(index + 1) * SECTOR])
                                      for index in range(count)))
        cue = self.write("disc.cue", (
            "REM SESSION 01\n"
            'FILE "t1.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
            'FILE "t2.bin" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n'
            'FILE "t3.bin" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:01:00\n'
            "REM LEAD-OUT 01:30:00\nREM SESSION 02\nREM LEAD-IN 01:00:00\nREM PREGAP 00:02:00\n"
            'FILE "t4.bin" BINARY\n  TRACK 04 MODE1/2352\n    INDEX 01 00:00:00\n'))
        info = run("info", "--json", cue)
        self.assertEqual(info.returncode, 0, info.stderr)
        tracks = json.loads(info.stdout)["tracks"]
        self.assertEqual([(t["start_sector"], t["number_of_sectors"]) for t in tracks],
                         [(0, 300), (450, 75), (600, 75), (start, count)])
        self.assertIn(b"read as lengths: session 02 begins 11400 sectors after", info.stderr)
        self.assertIn("%s:13: REM LEAD-OUT, LEAD-IN and PREGAP read as lengths" % cue, json.loads(info.stdout)["warnings"][0])
        verify = run("verify", cue)
        self.assertEqual(verify.returncode, 0, verify.stderr)
        self.assertEqual(run("read", cue, "-o", self.path("stream.iso")).returncode, 0)
        listing = subprocess.run(["isoinfo", "-i", self.path("stream.iso"), "-T", str(start), "-l"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        self.assertIn(b"README.TXT", listing.stdout)
        # The exact reading takes the lead-out as a position and cannot place it.
        strict = run("info", "--strict", cue)
        self.assertNotEqual([line for line in strict.stdout.splitlines() if b"MODE1/2352" in line], [])
        self.assertNotIn(("%d" % start).encode(), strict.stdout)


def riff_chunks(data):
    """The chunks of a RIFF WAVE file as (id, body) in order, LIST bodies
    kept whole; checks that the RIFF size counts every chunk."""
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", data[:12]
    assert struct.unpack_from("<I", data, 4)[0] == len(data) - 8
    chunks, at = [], 12
    while at < len(data):
        name, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        chunks.append((name, data[at + 8:at + 8 + size]))
        at += 8 + size + (size & 1)
    assert at == len(data)
    return chunks


def info_values(chunks):
    """The texts of a file's LIST/INFO chunk by id; each must be terminated
    and its subchunk padded to an even size."""
    lists = [body for name, body in chunks if name == b"LIST"]
    if not lists:
        return {}
    body = lists[0]
    assert body[:4] == b"INFO", body[:4]
    values, at = {}, 4
    while at < len(body):
        name, size = body[at:at + 4].decode(), struct.unpack_from("<I", body, at + 4)[0]
        value = body[at + 8:at + 8 + size]
        assert value.endswith(b"\0"), (name, value)
        values[name] = value[:-1].decode("utf-8")
        at += 8 + size + (size & 1)
    return values


def flac_blocks(data):
    """The types of a FLAC file's metadata blocks, and the audio frames
    after them."""
    assert data[:4] == b"fLaC", data[:4]
    types, at, last = [], 4, False
    while not last:
        last, size = data[at] & 0x80, int.from_bytes(data[at + 1:at + 4], "big")
        types.append(data[at] & 0x7F)
        at += 4 + size
    return types, data[at:]


def flac_comments(path):
    """A FLAC file's Vorbis comments as metaflac reads them, as (name, value)
    in order."""
    result = subprocess.run(["metaflac", "--no-utf8-convert", "--export-tags-to=-", path],
                            capture_output=True, check=True)
    return [tuple(line.split("=", 1)) for line in result.stdout.decode("utf-8").splitlines()]


def flac_samples(path):
    """The samples of a FLAC file as 16-bit little-endian PCM."""
    return subprocess.run(["flac", "--silent", "-d", "-c", "--force-raw-format", "--endian=little",
                           "--sign=signed", path], capture_output=True, check=True).stdout


class ExtractNamesTest(ToolTest):
    """extract --names title names audio track files after their titles;
    every WAV file carries the sheet's texts in a LIST/INFO chunk, every FLAC
    file in Vorbis comments."""

    LONG = "xy" + "\u00e9" * 148 + "zw"  # 300 bytes, two-byte characters from the third
    # (title, performer, comment of the track, its file name, its INFO texts)
    TRACKS = [
        ("A/B: C?", None, None, "01 - A_B_ C_.wav",
         {"INAM": "A/B: C?", "IART": "Disc Artist", "IPRD": "Album", "ICMT": "disc comment", "ITRK": "1"}),
        (LONG, "Own Artist", None, "02 - xy" + "\u00e9" * 115 + ".wav",
         {"INAM": LONG, "IART": "Own Artist", "IPRD": "Album", "ICMT": "disc comment", "ITRK": "2"}),
        ("Same", None, "track comment", "03 - Same.wav",
         {"INAM": "Same", "IART": "Disc Artist", "IPRD": "Album", "ICMT": "track comment", "ITRK": "3"}),
        ("Same", None, None, "04 - Same (2).wav",
         {"INAM": "Same", "IART": "Disc Artist", "IPRD": "Album", "ICMT": "disc comment", "ITRK": "4"}),
        (None, None, None, "names (Track 5).wav",
         {"IART": "Disc Artist", "IPRD": "Album", "ICMT": "disc comment", "ITRK": "5"}),
        (" .<Trim>|*. ", None, None, "06 - _Trim___.wav",
         {"INAM": " .<Trim>|*. ", "IART": "Disc Artist", "IPRD": "Album", "ICMT": "disc comment", "ITRK": "6"}),
    ]

    def sheet(self, name, disc_texts=True, track_texts=True):
        """An audio disc of the TRACKS, each of a few sectors of its own tone."""
        lines = ['TITLE "Album"', 'PERFORMER "Disc Artist"', 'REM COMMENT "disc comment"'] if disc_texts else []
        lines.append('FILE "%s.bin" BINARY' % name)
        contents, start = [], 0
        for number, (title, performer, comment, _, _) in enumerate(self.TRACKS, 1):
            lines.append("  TRACK %02d AUDIO" % number)
            if track_texts and title is not None:
                lines.append('    TITLE "%s"' % title)
            if track_texts and performer is not None:
                lines.append('    PERFORMER "%s"' % performer)
            if track_texts and comment is not None:
                lines.append('    REM COMMENT "%s"' % comment)
            lines.append("    INDEX 01 %s" % image.msf(start))
            contents.append(image.audio_sectors(3 + number, frequency=200.0 + 50 * number))
            start += 3 + number
        self.write(name + ".bin", b"".join(contents))
        return self.write(name + ".cue", crlf(lines)), contents

    def extract(self, cue, directory, *options):
        os.mkdir(self.path(directory))
        result = run("extract", cue, "-d", self.path(directory), *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        files = {}
        for name in os.listdir(self.path(directory).encode()):
            with open(os.path.join(self.path(directory).encode(), name), "rb") as f:
                files[name.decode("utf-8")] = f.read()
        return files

    def test_title_names_and_info_chunks(self):
        cue, contents = self.sheet("names")
        titled = self.extract(cue, "titled", "--names", "title")
        dumped = self.extract(cue, "dumped")
        self.assertEqual(dumped, self.extract(cue, "dump", "--names", "dump"))
        self.assertEqual(sorted(titled), sorted(track[3] for track in self.TRACKS))
        for number, (_, _, _, name, texts) in enumerate(self.TRACKS, 1):
            with self.subTest(name):
                # Within 255 bytes with the temporary name's ".kovra-XXXXXX".
                self.assertLessEqual(len(name.encode()) + 13, 255)
                chunks = riff_chunks(titled[name])
                self.assertEqual([chunk[0] for chunk in chunks], [b"fmt ", b"LIST", b"data"])
                self.assertEqual(info_values(chunks), texts)
                self.assertEqual(chunks[-1][1], contents[number - 1])
                default = dumped["names (Track %d).wav" % number]
                self.assertEqual(default, titled[name])
                read = self.path("read-%d.wav" % number)
                self.assertEqual(run("read", cue, "--track", str(number), "--wav", "-o", read).returncode, 0)
                with open(read, "rb") as f:
                    self.assertEqual(f.read(), titled[name])
                # Readers that know nothing of LIST chunks still find the samples.
                with wave.open(os.path.join(self.path("titled"), name), "rb") as sound:
                    self.assertEqual(sound.readframes(sound.getnframes()), contents[number - 1])
        self.assertEqual(run("extract", cue, "--names", "album").returncode, 2)

    def test_sheet_without_texts_writes_plain_wav_files(self):
        for label, disc_texts, track_texts in (("no texts", False, False), ("track texts only", False, True)):
            with self.subTest(label):
                cue, contents = self.sheet("plain-%d" % track_texts, disc_texts, track_texts)
                files = self.extract(cue, "plain-%d" % track_texts)
                for number, samples in enumerate(contents, 1):
                    data = files["plain-%d (Track %d).wav" % (track_texts, number)]
                    untagged = not track_texts or self.TRACKS[number - 1][0] is None and \
                        self.TRACKS[number - 1][1] is None and self.TRACKS[number - 1][2] is None
                    if untagged:
                        # The header of a file without texts: 44 bytes, then the samples.
                        self.assertEqual(len(data), 44 + len(samples))
                    self.assertEqual([c[0] for c in riff_chunks(data)],
                                     [b"fmt ", b"data"] if untagged else [b"fmt ", b"LIST", b"data"])
                    self.assertEqual(data[-len(samples):], samples)

    def skip_without_flac(self):
        if not FLAC:
            self.skipTest("this build writes no FLAC files")
        for tool in ("flac", "metaflac"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)

    # (the track's own lines, its Vorbis comments); the disc gives the album,
    # a performer, a date and a genre.
    FLAC_TRACKS = [
        (['TITLE "A=B"', "ISRC USABC9400001"],
         [("TITLE", "A=B"), ("ARTIST", "Disc Artist"), ("ALBUM", "Album"), ("TRACKNUMBER", "1"),
          ("ISRC", "USABC9400001"), ("DATE", "1994"), ("GENRE", "Synth Pop")]),
        (['PERFORMER "Own Artist"', "REM DATE 2001", "REM GENRE Jazz"],
         [("ARTIST", "Own Artist"), ("ALBUM", "Album"), ("TRACKNUMBER", "2"), ("DATE", "2001"),
          ("GENRE", "Jazz")]),
        ([], [("ARTIST", "Disc Artist"), ("ALBUM", "Album"), ("TRACKNUMBER", "3"), ("DATE", "1994"),
              ("GENRE", "Synth Pop")]),
    ]

    def flac_sheet(self, name, disc_lines, track_lines):
        """A sheet over flac.bin, three audio tracks of its own tone each."""
        lines = disc_lines + ['FILE "flac.bin" BINARY']
        for number, own in enumerate(track_lines, 1):
            lines += ["  TRACK %02d AUDIO" % number] + ["    " + line for line in own]
            lines.append("    INDEX 01 %s" % image.msf(5 * (number - 1)))
        return self.write(name + ".cue", crlf(lines))

    def test_flac_comments(self):
        self.skip_without_flac()
        contents = [image.audio_sectors(5, frequency=300.0 + 100 * number) for number in range(3)]
        self.write("flac.bin", b"".join(contents))
        disc = ['TITLE "Album"', 'PERFORMER "Disc Artist"', "REM DATE 1994", 'REM GENRE "Synth Pop"']
        tagged = self.flac_sheet("tagged", disc, [own for own, _ in self.FLAC_TRACKS])
        plain = self.flac_sheet("plain", [], [[], [], []])
        # A comment is no Vorbis comment of ours: its sheet tags no FLAC file.
        commented = self.flac_sheet("commented", ['REM COMMENT "disc"'], [['REM COMMENT "own"'], [], []])
        files = {label: self.extract(cue, label, "--flac")
                 for label, cue in (("tagged", tagged), ("plain", plain), ("commented", commented))}
        for number, (_, comments) in enumerate(self.FLAC_TRACKS, 1):
            with self.subTest(track=number):
                name = "(Track %d).flac" % number
                path = os.path.join(self.path("tagged"), "tagged " + name)
                self.assertEqual(flac_comments(path), comments)
                self.assertEqual(flac_samples(path), contents[number - 1])
                types, frames = flac_blocks(files["tagged"]["tagged " + name])
                self.assertEqual(types, [0, 4])  # STREAMINFO, VORBIS_COMMENT
                # Untagged files are the encoder's own, with the same frames.
                untagged = files["plain"]["plain " + name]
                self.assertEqual(flac_comments(os.path.join(self.path("plain"), "plain " + name)), [])
                self.assertEqual(flac_blocks(untagged), ([0, 4], frames))
                self.assertEqual(files["commented"]["commented " + name], untagged)

    # (codepage, album, performer, [(track title, its file name without the extension)])
    CODEPAGE_SHEETS = [
        ("1252", "Caf\u00e9 \u00dc", "Mot\u00f6rhead", [
            ("Stra\u00dfe: Teil 1?", "01 - Stra\u00dfe_ Teil 1_"),
            ("\u00dc", "02 - \u00dc"),
            ("Na\u00efve \u00abA|B\u00bb", "03 - Na\u00efve \u00abA_B\u00bb"),
        ]),
        # Shift_JIS writes 0x5C, the backslash, as the second byte of 表 and
        # ソ: the names are made from the decoded titles, so those stay.
        ("932", "\u30a2\u30eb\u30d0\u30e0", "\u6b4c\u624b", [
            ("\u8868\u793a/\u30bd\u30d5\u30c8", "01 - \u8868\u793a_\u30bd\u30d5\u30c8"),
            ("\u65e5\u672c\u8a9e: \u30bf\u30a4\u30c8\u30eb?", "02 - \u65e5\u672c\u8a9e_ \u30bf\u30a4\u30c8\u30eb_"),
            ("\uff21\uff22\uff23\uff1c\u5168\u89d2\uff1e", "03 - \uff21\uff22\uff23\uff1c\u5168\u89d2\uff1e"),
        ]),
    ]

    def test_title_names_and_tags_from_a_codepage(self):
        for codepage, album, performer, tracks in self.CODEPAGE_SHEETS:
            with self.subTest(codepage=codepage):
                name = "cp" + codepage
                lines = ['TITLE "%s"' % album, 'PERFORMER "%s"' % performer, 'FILE "%s.bin" BINARY' % name]
                for number, (title, _) in enumerate(tracks, 1):
                    lines += ["  TRACK %02d AUDIO" % number, '    TITLE "%s"' % title,
                              "    INDEX 01 %s" % image.msf(3 * (number - 1))]
                self.write(name + ".bin", image.audio_sectors(3 * len(tracks)))
                cue = self.write(name + ".cue", crlf(lines).encode("cp" + codepage))
                forms = [("wav", ())] + ([("flac", ("--flac",))] if FLAC and shutil.which("metaflac") else [])
                for extension, options in forms:
                    directory = name + "-" + extension
                    files = self.extract(cue, directory, "--codepage", codepage, "--names", "title", *options)
                    self.assertEqual(sorted(files), sorted(file + "." + extension for _, file in tracks))
                    for number, (title, file) in enumerate(tracks, 1):
                        texts = (title, performer, album, str(number))
                        if extension == "wav":
                            found = info_values(riff_chunks(files[file + ".wav"]))
                            self.assertEqual(found, dict(zip(("INAM", "IART", "IPRD", "ITRK"), texts)))
                        else:
                            found = flac_comments(os.path.join(self.path(directory), file + ".flac"))
                            self.assertEqual(found, list(zip(("TITLE", "ARTIST", "ALBUM", "TRACKNUMBER"), texts)))

class DocumentationTest(unittest.TestCase):
    COMMANDS = ("info", "read", "verify", "split", "merge", "extract")

    def test_manual_page_shows_every_command_and_option(self):
        if MANUAL is None:
            self.skipTest("the build makes no manual page")
        if shutil.which("man") is None:
            self.skipTest("man is not installed")
        # Wide enough that no option is hyphenated at the end of a line.
        result = subprocess.run(["man", "-l", MANUAL], capture_output=True, check=False,
                                env=dict(os.environ, MANPAGER="cat", MANWIDTH="250", LC_ALL="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        page = re.sub(".\b", "", result.stdout.decode())
        self.assertIn("kovra - inspect, read and verify disc images", page)
        commands = page[page.index("\nCOMMANDS\n") : page.index("\nOPTIONS OF EVERY COMMAND\n")]
        for command in self.COMMANDS:
            with self.subTest(command):
                self.assertRegex(commands, r"\n +%s \[OPTION\]\.\.\. SHEET\.cue(\.\.\.| -o OUT\.cue)?\n" % command)
                for option in long_options(command):
                    self.assertIn("--" + option, page, command)

    def complete(self, *words, directory=None):
        """What the completion offers for the last of words."""
        script = 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kovra; printf "%s\\n" "${COMPREPLY[@]}"'
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION, "kovra", *words],
                                capture_output=True, check=False, cwd=directory)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return set(result.stdout.decode().splitlines())

    def complete_interactively(self, typed, directory, line):
        """What an interactive bash with the completion sourced shows after
        typed and a tab, once it shows line (or after 10 seconds)."""
        pid, controller = pty.fork()
        if pid == 0:
            os.chdir(directory)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                       {"PATH": os.environ["PATH"], "PS1": "$ ", "TERM": "dumb", "INPUTRC": "/dev/null"})

        def read_until(marker, seconds=10):
            seen, end = b"", time.monotonic() + seconds
            while marker not in seen and time.monotonic() < end:
                if select.select([controller], [], [], 0.1)[0]:
                    try:
                        seen += os.read(controller, 4096)
                    except OSError:
                        break
            return seen

        try:
            os.write(controller, b'source "%s"; echo SOURCED\n' % COMPLETION.encode())
            read_until(b"SOURCED\r\n$ ")
            os.write(controller, typed.encode() + b"\t")
            return read_until(line.encode()).decode()
        finally:
            os.write(controller, b"\x15exit\n")
            os.close(controller)
            os.waitpid(pid, 0)

    def test_bash_completion(self):
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        self.assertEqual(self.complete(""), {"info", "read", "verify", "split", "merge", "extract", "--help", "--version"})
        self.assertEqual(self.complete("ve"), {"verify"})
        for command in self.COMMANDS:
            with self.subTest(command):
                offered = {option.rstrip("=")[2:] for option in self.complete(command, "--")}
                self.assertEqual(offered, long_options(command))
        self.assertIn("1252", self.complete("info", "--codepage", "125"))
        self.assertIn("1251", self.complete("info", "--codepage", "=", "125"))
        with tempfile.TemporaryDirectory() as directory:
            for name in ("a.cue", "b.CUE", "c.bin"):
                open(os.path.join(directory, name), "w").close()
            os.mkdir(os.path.join(directory, "images"))
            self.assertEqual(self.complete("read", "", directory=directory), {"a.cue", "b.CUE", "images"})
            self.assertEqual(self.complete("read", "-o", "", directory=directory),
                             {"a.cue", "b.CUE", "c.bin", "images"})

    def test_bash_completion_quotes_names(self):
        # Dumps' names hold spaces, parentheses and other characters that the
        # shell would take apart: each is one name, typed quoted or not.
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        with tempfile.TemporaryDirectory() as directory:
            for name in ("Game Name (USA).cue", "Game Name (USA).bin", "it's $1 & [x].cue"):
                open(os.path.join(directory, name), "w").close()
            os.mkdir(os.path.join(directory, "Disc One"))
            cases = [
                (("info", "G"), {"Game Name (USA).cue"}),
                (("info", "Game\\ Name\\ \\(U"), {"Game Name (USA).cue"}),
                (("verify", "'Game N"), {"Game Name (USA).cue"}),
                (("info", '"it'), {"it's $1 & [x].cue"}),
                (("read", "D"), {"Disc One"}),
                (("read", "-o", "Game"), {"Game Name (USA).bin", "Game Name (USA).cue"}),
                (("read", "--output", "=", "Game\\ Name\\ (USA).b"), {"Game Name (USA).bin"}),
            ]
            for words, offered in cases:
                with self.subTest(words=words):
                    self.assertEqual(self.complete(*words, directory=directory), offered)
            # Readline inserts the one match quoted, as one word.
            for typed, line in [("kovra info G", "kovra info Game\\ Name\\ \\(USA\\).cue "),
                                ("kovra read -o it", "kovra read -o it\\'s\\ \\$1\\ \\&\\ \\[x\\].cue ")]:
                with self.subTest(typed=typed):
                    self.assertIn(line, self.complete_interactively(typed, directory, line))


def main():
    global KOVRA, LIBRARY, SANITIZED, MANUAL, COMPLETION, FLAC
    parser = argparse.ArgumentParser()
    parser.add_argument("--kovra", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--manual")
    parser.add_argument("--completion", required=True)
    parser.add_argument("--flac", action="store_true")
    options, rest = parser.parse_known_args()
    KOVRA, LIBRARY, SANITIZED = os.path.abspath(options.kovra), options.library, options.sanitized
    MANUAL, COMPLETION, FLAC = options.manual, os.path.abspath(options.completion), options.flac
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
