#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built kovra into a temporary prefix and checks what a user of the
# installation gets: the files and SONAME links, the tool with its RUNPATH,
# manual page and bash completion, the licence, two small C programs built
# against the installation twice, through pkg-config and through
# find_package(kovra), the Python package as installed and as
# `pip install ./python` installs it, and the API reference when it was built.
#
#     scripts/check-install.sh [BUILD_DIRECTORY]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libkovra.so -print -quit)")
[ -n "$libdir" ] && [ "$libdir" != . ] || { echo "libkovra.so not installed"; exit 1; }

for file in include/kovra.h include/kovra/vorrel/vorrel_handle.h bin/kovra share/man/man1/kovra.1 \
  share/bash-completion/completions/kovra share/doc/kovra/LICENSE share/doc/kovra/CHANGELOG.md; do
  [ -e "$prefix/$file" ] || { echo "missing in the installation: $file"; exit 1; }
done
for file in libkovra_vorrel.a pkgconfig/kovra.pc cmake/kovra/kovraConfig.cmake; do
  [ -e "$libdir/$file" ] || { echo "missing in the installation: $file"; exit 1; }
done

# libkovra.so -> libkovra.so.MAJOR -> libkovra.so.MAJOR.MINOR.PATCH
soname=$(readelf -d "$libdir/libkovra.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ -n "$soname" ] && [ -L "$libdir/libkovra.so" ] && [ -L "$libdir/$soname" ] ||
  { echo "libkovra.so lacks its SONAME links (soname '$soname')"; exit 1; }
[ -f "$(readlink -f "$libdir/libkovra.so")" ] || { echo "dangling libkovra.so link"; exit 1; }
echo "installed: $(cd "$libdir" && echo libkovra.so*)"

# The installed tool finds the installed library by itself, through a RUNPATH
# relative to itself that keeps nothing of the build directory.
runpath=$(readelf -d "$prefix/bin/kovra" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../$(basename "$libdir")" ] ||
  { echo "the installed tool's RUNPATH is '$runpath'"; exit 1; }
if grep -q -F "$(cd "$build" && pwd)" "$prefix/bin/kovra"; then
  echo "the installed tool holds the path of the build directory"; exit 1
fi
"$prefix/bin/kovra" --version
"$prefix/bin/kovra" info examples/sample.cue >/dev/null
grep -q '^License: MIT$' "$libdir/pkgconfig/kovra.pc" || { echo "kovra.pc names no licence"; exit 1; }
MANPAGER=cat man -l "$prefix/share/man/man1/kovra.1" | grep -q 'OPTIONS OF EVERY COMMAND' ||
  { echo "the installed manual page does not show"; exit 1; }

echo "== C consumers through pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs kovra)
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror tests/c/consumer.c $flags -o "$work/consumer"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror tests/c/vorrel_consumer.c -lkovra_vorrel $flags \
  -o "$work/vorrel_consumer"
LD_LIBRARY_PATH="$libdir" "$work/consumer"
LD_LIBRARY_PATH="$libdir" "$work/vorrel_consumer"

echo "== C consumers through find_package(kovra)"
cmake -S tests/install -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
"$work/consumer-cmake/consumer"
"$work/consumer-cmake/vorrel_consumer"

echo "== the Python package"
# Debian's interpreter, with the pip, setuptools and wheel that
# scripts/install-dependencies.sh installs.
python=/usr/bin/python3
site=$(find "$prefix" -type d -name site-packages -print -quit)
[ -f "$site/kovra/__init__.py" ] && [ -f "$site/kovra/_installed.py" ] ||
  { echo "the Python package is not installed in the prefix's site-packages"; exit 1; }
read_sample='
import os, sys, kovra
from kovra import _library
with kovra.open("examples/sample.cue") as image:
    data = image.stream().read()
assert [t.type_name for t in image.tracks] == ["MODE1/2352", "AUDIO"] and len(data) == image.media_size
print("kovra", kovra.__version__, "read the sample through", _library.load()._name)
assert _library.load()._name.startswith(sys.argv[1]), "not the library of this installation"
'
# The installed package finds the installed library by itself.
env -u KOVRA_LIBRARY PYTHONPATH="$site" "$python" -c "$read_sample" "$prefix/"
# pip builds in the source tree: it gets a copy.
cp -r python "$work/python-source"
"$python" -m pip install --quiet --root-user-action=ignore --no-build-isolation --no-deps \
  --no-index --target "$work/pip" "$work/python-source"
[ ! -e "$work/pip/kovra/_installed.py" ] || { echo "pip installed the CMake location module"; exit 1; }
# Found by the loader's search: the one in LD_LIBRARY_PATH.
env -u KOVRA_LIBRARY PYTHONPATH="$work/pip" LD_LIBRARY_PATH="$libdir" "$python" -c "$read_sample" ""

if [ -f "$build/docs/html/index.html" ]; then
  [ -f "$prefix/share/doc/kovra/html/index.html" ] || { echo "the API reference is not installed"; exit 1; }
  echo "installed: the API reference"
fi

echo "installation checks passed"
