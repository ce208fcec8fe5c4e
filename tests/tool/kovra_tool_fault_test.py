#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of the kovra tool under faults and on sheets that once failed: long
sheets, a TRACK 00, sectors out of step, outputs whose close, rename or
writes fail, full and closed standard outputs, paths too long for the system,
names with controls, and the progress bar on a narrow terminal.

    kovra_tool_fault_test.py --kovra PATH [--flac] [--fault-library PATH] [unittest options]

--flac says that the build writes FLAC files. --fault-library names the
LD_PRELOAD library that makes close, fsync, rename or write fail on the
tool's temporary output files (left out under the sanitizers, whose runtime
must be loaded first).
"""

import argparse
import os
import resource
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kovra_tool_test as tool  # noqa: E402
from kovra_tool_test import SECTOR, ToolTest, image, mode1_track, run  # noqa: E402

FAULT_LIBRARY = None


def run_with(*arguments, preexec=None, environment=None, stdout=subprocess.PIPE):
    return subprocess.run([tool.KOVRA, *arguments], stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=preexec, timeout=120, check=False,
                          env=None if environment is None else {**os.environ, **environment})


class LongSheetTest(ToolTest):
    def test_long_sheets_read(self):
        raw, expected = mode1_track(0, 4)
        self.write("disc.bin", raw)
        head = 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
        cases = {
            "100000 remarks": head + "REM COMMENT padding\n" * 100000,
            "50000 blank lines": "\n" * 50000 + head + "\n" * 50000,
            "remarks in every part": 'FILE "disc.bin" BINARY\n' + "REM X\n" * 30000 +
                                     "  TRACK 01 MODE1/2352\n" + "REM X\n" * 30000 +
                                     "    INDEX 01 00:00:00\n" + "REM X\n" * 30000,
        }
        for label, sheet in cases.items():
            with self.subTest(label):
                cue = self.write("long.cue", sheet)
                self.assertLess(os.path.getsize(cue), 4 << 20)
                result = run("read", cue)
                self.assertEqual(result.returncode, 0, result.stderr[-300:])
                self.assertEqual(result.stdout, expected)

    def test_syntax_error_after_a_remark_names_its_token(self):
        # The lenient reading skips an unknown command; the exact one refuses it.
        cue = self.write("bad.cue", 'FILE "disc.bin" BINARY\nREM COMMENT x\nBOGUS 1\n')
        result = run("info", "--strict", cue)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "kovra: %s:3:1: syntax error at BOGUS\n" % cue)
        verbose = run("info", "--strict", "-v", cue).stderr.decode().splitlines()
        self.assertEqual(verbose[1], "  syntax error at token: BOGUS (offset: 37 size: 5)")


class TrackZeroTest(ToolTest):
    def test_track_00_keeps_its_data(self):
        raw, expected = mode1_track(0, 12)
        self.write("mixed.bin", raw + image.audio_sectors(8))
        self.write("data.bin", raw)
        cases = {
            "TRACK 00 and TRACK 01": ('FILE "mixed.bin" BINARY\n  TRACK 00 MODE1/2352\n'
                                      "    INDEX 01 00:00:00\n  TRACK 01 AUDIO\n"
                                      "    INDEX 01 00:00:12\n", expected + bytes(8 * SECTOR), 2),
            "TRACK 00 alone": ('FILE "data.bin" BINARY\n  TRACK 00 MODE1/2352\n'
                               "    INDEX 01 00:00:00\n", expected, 1),
        }
        for label, (sheet, stream, tracks) in cases.items():
            with self.subTest(label):
                cue = self.write("zero.cue", sheet)
                verify = run("verify", "--json", cue)
                self.assertEqual(len(tool.json.loads(verify.stdout)["tracks"]), tracks)
                # The data track reads back as its stored sectors hold it.
                result = run("read", cue, "--track", "1")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(run("read", cue).stdout, stream)
                self.assertEqual(verify.returncode, 0, verify.stderr)


class SectorAddressTest(ToolTest):
    def test_sectors_out_of_step_are_findings(self):
        # The image starts at disc sector 1000; sectors 100-109 are stored
        # twice and 110-119 are missing; sector 30 is moved to the end.
        def sectors(addresses):
            return b"".join(image.mode1_sector(a, tool.user_data(a)) for a in addresses)

        cases = {
            "in step": (list(range(1000, 1200)), []),
            "duplicated and missing": (list(range(1000, 1110)) + list(range(1100, 1110)) +
                                       list(range(1120, 1200)), list(range(110, 120))),
            "moved": (list(range(1000, 1030)) + list(range(1031, 1200)) + [1030],
                      list(range(30, 200))),
        }
        for label, (addresses, failing) in cases.items():
            with self.subTest(label):
                self.write("disc.bin", sectors(addresses))
                cue = self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n'
                                             "    INDEX 01 00:00:00\n")
                result = run("verify", "--json", cue)
                report = tool.json.loads(result.stdout)
                track = report["tracks"][0]
                self.assertEqual(result.returncode, 1 if failing else 0)
                self.assertEqual(track["failed_sectors"], len(failing))
                self.assertEqual([f["sector"] for f in track["failures"]], failing[:20])
                for failure in track["failures"]:
                    self.assertTrue(failure["error"].startswith("out of step: the header address is "),
                                    failure)


def writes_to(path):
    """A preexec function that opens path for writing as descriptor 1."""
    def prepare():
        descriptor = os.open(path, os.O_WRONLY)
        os.dup2(descriptor, 1)
        os.close(descriptor)
    return prepare


def close_standard_output():
    os.close(1)


class OutputFaultTest(ToolTest):
    def image(self):
        # Two blocks of the tool's reads: 256 KiB, then 144 KiB.
        raw, expected = mode1_track(0, 200)
        self.write("disc.bin", raw)
        return self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n'
                                      "    INDEX 01 00:00:00\n"), expected

    def leftovers(self):
        return sorted(set(os.listdir(self.directory)) - {"disc.bin", "disc.cue"})

    def test_output_file_faults(self):
        cue, stream = self.image()
        output = self.path("out.iso")
        # (label, fault, file size limit, message pattern, files left)
        cases = [
            ("close fails", "close", None,
             r"cannot write to {0}: Input/output error; the data written was removed$", []),
            ("fsync fails", "fsync", None,
             r"cannot write to {0}: Input/output error; the data written was removed$", []),
            ("rename fails", "rename", None,
             r"cannot write to {0}: Input/output error; the data is in ({0}\.kovra-\w+)$", ["temporary"]),
            ("write fails", "write", None, r"cannot write to {0}: Input/output error; nothing was written$", []),
            # The limit falls inside the second block: the whole blocks before
            # it are kept, as on a full disk.
            ("file size limit", None, 300 * 1024,
             r"cannot write to {0}: File too large; the 262144 bytes read before it are in {0}\.partial$",
             ["out.iso.partial"]),
        ]
        for label, fault, limit, pattern, left in cases:
            with self.subTest(label):
                if fault is not None and FAULT_LIBRARY is None:
                    self.skipTest("no fault library")
                environment = {"LD_PRELOAD": FAULT_LIBRARY, "KOVRA_TEST_FAULT": fault} if fault else None

                def preexec(limit=limit):
                    if limit is not None:
                        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                result = run_with("read", cue, "-o", output, preexec=preexec, environment=environment)
                self.assertEqual(result.returncode, 1)
                line = result.stderr.decode()
                match = tool.re.fullmatch("kovra: " + pattern.format(tool.re.escape(output)) + "\n", line)
                self.assertIsNotNone(match, line)
                # Every file that a message names exists; nothing else is left.
                if left == ["temporary"]:
                    left = [os.path.basename(match.group(1))]
                    with open(match.group(1), "rb") as kept:
                        self.assertEqual(kept.read(), stream)
                self.assertEqual(self.leftovers(), left)
                if left == ["out.iso.partial"]:
                    with open(output + ".partial", "rb") as kept:
                        self.assertEqual(kept.read(), stream[: 256 * 1024])
                for name in left:
                    os.remove(self.path(name))

    def test_a_track_file_that_cannot_be_written_is_not_kept(self):
        # The stored bytes go by the kernel's copy and an ISO image's user
        # data by a gathered write: each fails at the file size limit.
        cue, _ = self.image()

        def preexec():
            resource.setrlimit(resource.RLIMIT_FSIZE, (300 * 1024, 300 * 1024))
        for command, name in (("split", "disc (Track 1).bin"), ("extract", "disc (Track 1).iso")):
            with self.subTest(command):
                directory = self.path(command)
                os.mkdir(directory)
                result = run_with(command, cue, "-d", directory, preexec=preexec)
                self.assertEqual(result.returncode, 1)
                path = os.path.join(directory, name)
                self.assertEqual(result.stderr.decode(),
                                 "kovra: cannot write to %s: File too large; %s was not written\n" % (path, path))
                self.assertEqual(os.listdir(directory), [])

    def test_a_data_file_changed_by_another_program_while_it_is_copied(self):
        # The copies map the data file anew: a file cut short under the
        # mapping ends the tool with a message and no output, and another
        # file renamed over the name is not read in place of the one that
        # the image opened.
        if FAULT_LIBRARY is None:
            self.skipTest("no fault library")
        cue, _ = self.image()
        with open(self.path("disc.bin"), "rb") as data_file:
            original = data_file.read()
        os.mkdir(self.path("out"))
        result = run_with("split", "-q", "-d", self.path("out"), cue,
                          environment={"LD_PRELOAD": FAULT_LIBRARY, "KOVRA_TEST_FAULT": "shrink"})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "kovra: a data file was cut short while it was "
                                                 "copied; the unfinished output was removed\n")
        self.assertEqual(os.listdir(self.path("out")), [])
        # An audio track's bytes are not read in the mapping: its copy finds the end.
        self.write("song.bin", image.audio_sectors(20))
        song = self.write("song.cue", 'FILE "song.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
        result = run_with("split", "-q", "-d", self.path("out"), song,
                          environment={"LD_PRELOAD": FAULT_LIBRARY, "KOVRA_TEST_FAULT": "shrink"})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "kovra: data file %s was cut short while it was copied; "
                                                 "%s was not written\n" % (
                                                     self.path("song.bin"),
                                                     os.path.join(self.path("out"), "song (Track 1).bin")))
        self.assertEqual(os.listdir(self.path("out")), [])

        self.write("disc.bin", original)
        self.write("other.bin", bytes(len(original)))
        result = run_with("split", "-q", "-d", self.path("out"), cue,
                          environment={"LD_PRELOAD": FAULT_LIBRARY, "KOVRA_TEST_FAULT": "replace",
                                       "KOVRA_TEST_REPLACEMENT": self.path("other.bin")})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.path("other.bin")))
        with open(os.path.join(self.path("out"), "disc (Track 1).bin"), "rb") as track_file:
            self.assertEqual(track_file.read(), original)

    def test_tagged_flac_write_fault(self):
        # A tagged FLAC file is written by the tagging behind the encoder: a
        # write that fails there is reported, and no file is left.
        if FAULT_LIBRARY is None or not tool.FLAC:
            self.skipTest("no fault library or no FLAC encoder")
        self.write("song.bin", image.audio_sectors(10))
        cue = self.write("song.cue", 'TITLE "Album"\nFILE "song.bin" BINARY\n  TRACK 01 AUDIO\n'
                                     "    INDEX 01 00:00:00\n")
        os.mkdir(self.path("out"))
        result = run_with("extract", "-q", "--flac", "-d", self.path("out"), cue,
                          environment={"LD_PRELOAD": FAULT_LIBRARY, "KOVRA_TEST_FAULT": "write"})
        path = os.path.join(self.path("out"), "song (Track 1).flac")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "kovra: cannot write %s: Input/output error; %s was not written\n" % (path, path))
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_standard_output_faults(self):
        cue, _ = self.image()
        full = "kovra: cannot write to standard output: No space left on device\n"
        closed = "kovra: cannot write to standard output: it is closed\n"
        cases = [
            (["info", cue], writes_to("/dev/full"), full),
            (["info", "--json", cue], writes_to("/dev/full"), full),
            (["verify", cue], writes_to("/dev/full"), full),
            (["read", cue], writes_to("/dev/full"), full),
            (["info", cue], close_standard_output, closed),
            (["verify", "--json", cue], close_standard_output, closed),
            (["read", cue], close_standard_output, closed),
        ]
        for arguments, preexec, line in cases:
            with self.subTest(arguments=arguments, output=preexec.__name__):
                result = run_with(*arguments, preexec=preexec, stdout=None)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), line)


class PathMessageTest(ToolTest):
    def test_path_too_long_for_the_system_gives_its_cause(self):
        # A working directory deeper than PATH_MAX, made and entered by
        # descriptors: its full path is too long for any system call.
        raw, _ = mode1_track(0, 2)
        directory = os.open(self.directory, os.O_RDONLY)
        for _ in range(25):
            os.mkdir("d" * 200, dir_fd=directory)
            inner = os.open("d" * 200, os.O_RDONLY, dir_fd=directory)
            os.close(directory)
            directory = inner
        self.addCleanup(os.close, directory)
        for name, contents in (("disc.bin", raw),
                               ("disc.cue", b'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n'
                                            b"    INDEX 01 00:00:00\n")):
            descriptor = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=directory)
            os.write(descriptor, contents)
            os.close(descriptor)
        result = subprocess.run([tool.KOVRA, "info", "disc.cue"], preexec_fn=lambda: os.fchdir(directory),
                                capture_output=True, timeout=120, check=False)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "kovra: cannot open disc.cue: File name too long\n")

    def test_name_ending_in_a_separator_is_named_as_written(self):
        os.mkdir(self.path("foo"))
        cue = self.write("slash.cue", 'FILE "foo/" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        result = run("read", cue)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "kovra: cannot open the data file foo/: the name ends in "
                                                 "'/', so it names a directory, not a file\n")

    def test_controls_are_escaped(self):
        cue = self.write("bidi.cue", 'FILE "a\u202eb\u2066.bin" BINARY\n  TRACK 01 AUDIO\n')
        text = run("info", "--no-data-files", cue).stdout.decode()
        self.assertIn("a\\u202eb\\u2066.bin", text)
        self.assertNotIn("\u202e", text)
        for arguments, shown in ((["info", "--codepage", "x\x1b[2Jy", cue], "'x\\x1b[2Jy'"),
                                 (["in\x1bfo"], "'in\\x1bfo'"),
                                 (["read", "--track", "1\u202e", cue], "'1\\u202e'")):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn(shown, result.stderr.decode())
                self.assertNotIn("\x1b", result.stderr.decode())


class ProgressWidthTest(ToolTest):
    def test_bar_fits_a_narrow_terminal(self):
        raw, _ = mode1_track(0, 40)
        self.write("disc.bin", raw)
        cue = self.write("disc.cue", 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n')
        for columns in (20, 40, 100):
            with self.subTest(columns=columns):
                status, seen = tool.run_on_terminal("read", cue, "-o", self.path("out.iso"), columns=columns)
                self.assertEqual(status, 0)
                lines = [line for line in seen.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n") if line]
                self.assertTrue(lines)
                self.assertIn(b"100%", lines[-1])
                for line in lines:
                    self.assertLess(len(line), columns, line)


def main():
    global FAULT_LIBRARY
    parser = argparse.ArgumentParser()
    parser.add_argument("--kovra", required=True)
    parser.add_argument("--fault-library")
    parser.add_argument("--flac", action="store_true")
    options, rest = parser.parse_known_args()
    tool.KOVRA, tool.FLAC = os.path.abspath(options.kovra), options.flac
    FAULT_LIBRARY = os.path.abspath(options.fault_library) if options.fault_library else None
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
