#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the first programs of the API reference (examples/first_program.c,
built, and examples/first_program.py) on the sample image and on a cue sheet
that does not exist: both list the same tracks and read the same sector, and
both print the library's messages for the failure.

    first_program_test.py C_PROGRAM     (PYTHONPATH and KOVRA_LIBRARY name the package and library)
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAM = None
SAMPLE_OUTPUT = (
    "track 1: data (type 4), sectors 0 to 23\n"
    "track 2: audio (type 1), sectors 24 to 47\n"
    'sector 16: 2048 bytes, "CD001" from byte 1\n'
)


def run_both(*arguments):
    commands = {"C": [PROGRAM], "Python": [sys.executable, os.path.join(ROOT, "examples", "first_program.py")]}
    # A sanitizer's runtime that the library needs is preloaded into the
    # Python interpreter only; the C program links it itself.
    environments = {"C": None, "Python": None}
    if os.environ.get("KOVRA_PYTHON_PRELOAD"):
        environments["Python"] = dict(os.environ, LD_PRELOAD=os.environ["KOVRA_PYTHON_PRELOAD"])
    return {
        name: subprocess.run(
            [*command, *arguments], capture_output=True, text=True, timeout=120, check=False, env=environments[name]
        )
        for name, command in commands.items()
    }


class FirstProgramTest(unittest.TestCase):
    def test_sample_image(self):
        for name, result in run_both(os.path.join(ROOT, "examples", "sample.cue")).items():
            with self.subTest(name):
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, SAMPLE_OUTPUT)

    def test_failure_prints_the_library_messages(self):
        with tempfile.TemporaryDirectory() as directory:
            missing = os.path.join(directory, "missing.cue")
            results = run_both(missing)
        for name, result in results.items():
            with self.subTest(name):
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn("missing.cue", result.stderr)
                # The library's messages, innermost first, down to the open.
                self.assertRegex(result.stderr, r"(?s)^fennic_file_open.*\nkovra_handle_open\w*: unable to open file: .*missing\.cue\.\n$")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
