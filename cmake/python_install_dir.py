# SPDX-License-Identifier: MIT
"""Prints where under a prefix this interpreter looks for packages, relative
to the prefix: the directory of site.getsitepackages() that lies under the
prefix (Debian's python3: lib/python3/dist-packages under /usr,
lib/python3.X/dist-packages under /usr/local), or for a prefix that it does
not search, the same layout as its own (lib/python3.X/site-packages).

    python3 python_install_dir.py PREFIX
"""

import os
import site
import sys
import sysconfig


def library_part(directory):
    """The part of a directory from its first lib* component on."""
    parts = directory.split(os.sep)
    for index, part in enumerate(parts):
        if part.startswith("lib"):
            return os.sep.join(parts[index:])
    return None


def main(prefix):
    prefix = os.path.normpath(os.path.abspath(prefix))
    searched = site.getsitepackages()
    for directory in searched:
        relative = os.path.relpath(directory, prefix)
        # Not a directory of a prefix inside this one (/usr/local under /usr).
        if relative == library_part(relative):
            return relative
    for directory in searched:
        if library_part(directory):
            return library_part(directory)
    base = {"base": prefix, "platbase": prefix}
    return os.path.relpath(sysconfig.get_path("purelib", vars=base), prefix)


if __name__ == "__main__":
    print(main(sys.argv[1]))
