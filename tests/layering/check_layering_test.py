#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layering check passes on the tree and names the file and line of an
include that points up: a support library including one above it, the
library including the tool, the tool including an internal header. A new
folder of sources that has no layer fails with a message that names it."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check-layering.py")

# (file to inject into, include line, what the failure must name)
INJECTIONS = [
    ("support/tesk/tesk_error.h", '#include "vorrel/vorrel_pool.h"', "tesk includes vorrel/vorrel_pool.h"),
    ("support/mossel/mossel_list.h", '#include "fennic/fennic_file.h"', "mossel includes fennic/fennic_file.h"),
    ("support/vorrel/vorrel_pool.h", "#include <kovra/handle.h>", "vorrel includes kovra/handle.h"),
    ("kovra/kovra_handle.h", '#include "cli/text.h"', "kovra includes cli/text.h"),
    ("cli/text.h", '#include "tesk/tesk_error.h"', "the tool includes tesk/tesk_error.h"),
]


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def copy_tree(target):
    for folder in ("include", "kovra", "support", "cli"):
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(target, folder))


def main():
    failures = []
    clean = run(ROOT)
    if clean.returncode != 0:
        failures.append("the tree itself fails:\n" + clean.stderr)
    with tempfile.TemporaryDirectory() as work:
        for file, line, expected in INJECTIONS:
            tree = os.path.join(work, str(len(os.listdir(work))))
            copy_tree(tree)
            path = os.path.join(tree, file)
            with open(path, encoding="utf-8") as stream:
                lines = stream.read().split("\n")
            # After the first line, so the line number is a known one.
            lines.insert(1, line)
            with open(path, "w", encoding="utf-8") as stream:
                stream.write("\n".join(lines))
            result = run(tree)
            where = f"{file}:2:"
            if result.returncode != 1 or where not in result.stderr or expected not in result.stderr:
                failures.append(f"{line} in {file}: exit {result.returncode}, said {result.stderr!r}")
            shutil.rmtree(tree)
        for folder, expected in (("support/newlib", "newlib: a folder of sources without a layer"),
                                 ("kovra/extra", "kovra/extra: a folder of sources without a layer")):
            tree = os.path.join(work, "unknown")
            copy_tree(tree)
            os.makedirs(os.path.join(tree, folder))
            with open(os.path.join(tree, folder, "new.h"), "w", encoding="utf-8") as stream:
                stream.write("#pragma once\n")
            result = run(tree)
            if result.returncode != 1 or expected not in result.stderr or "Traceback" in result.stderr:
                failures.append(f"{folder}: exit {result.returncode}, said {result.stderr!r}")
            shutil.rmtree(tree)
    cases = len(INJECTIONS) + 3
    for failure in failures:
        print("FAIL:", failure)
    print(f"{cases - len(failures)} of {cases} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
