#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Doxygen input filter for the public headers.

The headers document each function in a C comment right above its
declaration, and the file in its first comment; one comment may cover a run
of declarations written without a blank line between them (a narrow and a
wide form, a getter and a setter). This filter shows Doxygen that form: the
first comment (after a licence line) becomes the file's documentation, every
other plain comment a documentation block like those written as one (its
backslashes text, not commands), a
comment after code on its line (an enum value's) the documentation of that
code, and each run a member group whose members all carry the comment
(DISTRIBUTE_GROUP_DOC). Lines are only changed in place, never added or
removed, so Doxygen's line numbers stay those of the header.

    header_filter.py HEADER     (writes the filtered header to standard output)
"""

import re
import sys

COMMENT_START = re.compile(r"^(\s*)/\*([*!]?)")
LICENCE = re.compile(r"^\s*/\*\s*SPDX-License-Identifier:.*\*/\s*$")
FILE_COMMAND = re.compile(r"[@\\]file\b")
# A comment after code on its line, as enum values carry them.
TRAILING_COMMENT = re.compile(r"^(\s*[^\s#/*].*?)/\*(?![*!<])")
DECLARATION_START = re.compile(r"^KOVRA_EXTERN\b")


def comment_end(lines, start):
    """The index of the line that closes the comment opened on line start."""
    for index in range(start, len(lines)):
        if "*/" in lines[index]:
            return index
    return len(lines) - 1


def declaration_end(lines, start):
    """The index of the line that ends the declaration begun on line start."""
    for index in range(start, len(lines)):
        if lines[index].rstrip().endswith(";"):
            return index
    return len(lines) - 1


def filter_header(text):
    lines = text.split("\n")
    seen_comment = False
    index = 0
    while index < len(lines):
        match = COMMENT_START.match(lines[index])
        if match is None or LICENCE.match(lines[index]):
            lines[index] = TRAILING_COMMENT.sub(r"\1/**<", lines[index], count=1)
            index += 1
            continue
        end = comment_end(lines, index)
        if not match.group(2):
            lines[index] = match.group(1) + "/** " + lines[index][match.end() :].lstrip()
            # The headers write Doxygen's commands with @: a backslash in a
            # plain comment is text (as in "\xHH").
            for line in range(index, end + 1):
                lines[line] = lines[line].replace("\\", "\\\\")
        if not seen_comment and not any(FILE_COMMAND.search(line) for line in lines[index : end + 1]):
            # @file takes the rest of its line as the file's name: none here.
            lines[end] = lines[end].replace("*/", "@file */", 1)
        seen_comment = True
        index = end + 1
        # The declarations that follow the comment directly share it.
        run = []
        while index < len(lines) and DECLARATION_START.match(lines[index]):
            end = declaration_end(lines, index)
            run.append((index, end))
            index = end + 1
        if len(run) > 1:
            lines[run[0][0]] = "/**@{*/ " + lines[run[0][0]]
            lines[run[-1][1]] += " /**@}*/"
    return "\n".join(lines)


def main(arguments):
    with open(arguments[1], encoding="utf-8") as header:
        sys.stdout.write(filter_header(header.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
