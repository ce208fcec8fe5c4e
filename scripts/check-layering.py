#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the layers of kovra only point down.

Reads every #include of the library (kovra/, kovra/cue/), the support
libraries (support/*/) and the command-line tool (cli/), and fails naming the
file and the line where a folder includes a header of a folder that stands
above it, or where the tool includes anything but the public headers.

The layers, top to bottom (folders on one line may include each other):

    cli                       the tool: public headers only
    kovra, kovra/cue          the library (the handle opens by parsing, the
                              parser's actions append to the handle)
    vorrel
    fennic, trevan, sklint
    yarrel, mossel
    glent, wisket, tesk

include/kovra/types.h is the ground that every layer may use; the other public
headers (include/) belong to the library's layer. A folder of sources that
the table below does not name (a new support library, a new folder of the
library) fails the check until it is given its layer.

    scripts/check-layering.py [ROOT]     (default: the repository of this script)
"""

import os
import re
import sys

LAYERS = [
    ["glent", "wisket", "tesk"],
    ["yarrel", "mossel"],
    ["fennic", "trevan", "sklint"],
    ["vorrel"],
    ["kovra", "kovra/cue", "include"],
    ["cli"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
GROUND = "include/kovra/types.h"
SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".hpp", ".inc", ".l", ".y")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative):
    """The layer folder that a repository-relative path belongs to: a support
    library by its name, a folder of the library by its path."""
    parts = relative.split("/")
    if parts[0] == "support" and len(parts) > 2:
        return parts[1]
    if parts[0] == "kovra":
        return "/".join(parts[:-1])
    if parts[0] in ("include", "cli"):
        return parts[0]
    return None


def resolve(root, including, name):
    """The repository-relative path an include names, or None for a header
    from outside the tree (the system's, or one generated in the build)."""
    here = os.path.dirname(including)
    for directory in (here, "", "support", "include"):
        candidate = os.path.normpath(os.path.join(directory, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    # The scanner and parser headers are generated into the build; they are
    # named by the folder of their sources.
    if name.startswith("kovra/cue/"):
        return name
    return None


def sources(root):
    for top in ("kovra", "support", "cli"):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, file)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def check(root):
    faults = []
    unknown = sorted({folder_of(relative) for relative in sources(root)} - set(RANK) - {None})
    for folder in unknown:
        faults.append(f"{folder}: a folder of sources without a layer; add it to LAYERS in "
                      "scripts/check-layering.py")
    if unknown:
        return faults
    for relative in sources(root):
        source_folder = folder_of(relative)
        if source_folder is None:
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, relative, match.group(2))
                if target is None or target == GROUND:
                    continue
                target_folder = folder_of(target)
                if target_folder is None or target_folder == source_folder:
                    continue
                if source_folder == "cli":
                    if target_folder != "include":
                        faults.append(f"{relative}:{number}: the tool includes {match.group(2)}, "
                                      "which is not a public header")
                elif RANK[target_folder] > RANK[source_folder]:
                    faults.append(f"{relative}:{number}: {source_folder} includes {match.group(2)} "
                                  f"of {target_folder}, which stands above it")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"layering: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print("layering: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
