#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Nothing above the library decides by the words of the library's messages:
the tool (cli/) and the Python package (python/kovra/) hold none of the fixed
text of a message format of the library (kovra/, support/), nor a function
name followed by a colon as the messages begin. They decide by the error's
domain, code and system error number instead."""

import pathlib
import re
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIBRARY = [ROOT / "kovra", ROOT / "support"]
CALLERS = [ROOT / "cli", ROOT / "python" / "kovra"]

# A message format: "%s: text with %d conversions."
FORMAT = re.compile(r'"%s: ((?:[^"\\]|\\.)*)"')
CONVERSION = re.compile(r"%(?:I64i|Id|ls|02x|[sd])")
# Shorter pieces ("invalid handle", "unable to") are everyday words.
SHORTEST_PIECE = 12
# The tool's own words that happen to be a library message's too.
OWN_WORDS = {"unsupported codepage", "invalid track number", "invalid value"}
# A string that starts as a library message does, with its function's name.
FUNCTION_PREFIX = re.compile(r"[\"'](?:kovra|cue|tesk|wisket|glent|fennic|trevan|sklint|yarrel|mossel|vorrel)_[a-z0-9_]+: ")


def library_pieces():
    pieces = set()
    for directory in LIBRARY:
        for path in sorted(directory.rglob("*")):
            if path.suffix not in (".cpp", ".h", ".l", ".y"):
                continue
            for text in FORMAT.findall(path.read_text(encoding="utf-8")):
                for piece in CONVERSION.split(text):
                    piece = piece.strip(" .:-")
                    if len(piece) >= SHORTEST_PIECE and piece not in OWN_WORDS:
                        pieces.add(piece)
    return pieces


def caller_sources():
    for directory in CALLERS:
        for path in sorted(directory.rglob("*")):
            if path.suffix in (".cpp", ".h", ".py"):
                yield path, path.read_text(encoding="utf-8")


class MessageTextTest(unittest.TestCase):
    def test_the_library_has_message_formats_to_look_for(self):
        self.assertGreater(len(library_pieces()), 100)

    def test_callers_hold_no_library_message_text(self):
        pieces = library_pieces()
        found = []
        for path, text in caller_sources():
            for piece in pieces:
                if piece in text:
                    found.append("%s: %r" % (path.relative_to(ROOT), piece))
            for match in FUNCTION_PREFIX.finditer(text):
                found.append("%s: %r" % (path.relative_to(ROOT), match.group(0)))
        self.assertEqual(found, [])


if __name__ == "__main__":
    sys.exit(unittest.main())
