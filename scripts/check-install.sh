#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built kovra into a temporary prefix and checks what a user of the
# installation gets: the files and SONAME links, the tool with its RUNPATH,
# manual page and bash completion, the licence, two small C programs built
# against the installation twice, through pkg-config and through
# find_package(kovra), the Python package as installed and as
# `pip install ./python` installs it offline, and the API reference when it
# was built. Then the installation as a system gets it: into /usr (with
# DESTDIR), where the tool has no RUNPATH, and into /usr/local as the README
# says, in a mount namespace of its own with a tmpfs over /usr/local: a
# program built through pkg-config's own search runs after ldconfig, and the
# build's Python imports the package from its own path.
#
#     scripts/check-install.sh [BUILD_DIRECTORY]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
# The interpreter that the build installs the package for.
python=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
python=${python:-python3}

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
scripts/check-runpath.sh "$prefix"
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
# Where the build's interpreter looks for packages under the prefix.
site="$prefix/$("$python" cmake/python_install_dir.py "$prefix")"
[ -f "$site/kovra/__init__.py" ] && [ -f "$site/kovra/_installed.py" ] ||
  { echo "the Python package is not installed in $site"; exit 1; }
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
# pip builds in the source tree: it gets a copy. Offline, as the README says:
# with the interpreter's own setuptools and wheel (--no-build-isolation) and
# no index. An interpreter without them (one built by hand, say) leaves the
# step to the system's, which has them from python3-setuptools and
# python3-wheel.
pip_python=$python
if ! "$pip_python" -c 'import setuptools, wheel' 2>/dev/null; then
  pip_python=/usr/bin/python3
  echo "$python has no setuptools and wheel: pip installs with $pip_python"
fi
cp -r python "$work/python-source"
"$pip_python" -m pip install --quiet --root-user-action=ignore --no-build-isolation --no-deps \
  --no-index --target "$work/pip" "$work/python-source"
[ ! -e "$work/pip/kovra/_installed.py" ] || { echo "pip installed the CMake location module"; exit 1; }
# Found by the loader's search: the one in LD_LIBRARY_PATH.
env -u KOVRA_LIBRARY PYTHONPATH="$work/pip" LD_LIBRARY_PATH="$libdir" "$pip_python" -c "$read_sample" ""

if [ -f "$build/docs/html/index.html" ]; then
  [ -f "$prefix/share/doc/kovra/html/index.html" ] || { echo "the API reference is not installed"; exit 1; }
  echo "installed: the API reference"
fi

echo "== a system's prefix: /usr, as a package installs it (DESTDIR)"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/usr.log"
if grep -q ldconfig "$work/usr.log"; then
  echo "an installation with DESTDIR asks for ldconfig, which the package's own scripts run"; exit 1
fi
if readelf -d "$work/root/usr/bin/kovra" | grep -q -E 'R(UN)?PATH'; then
  echo "the tool installed to /usr has a RUNPATH:"; readelf -d "$work/root/usr/bin/kovra" | grep PATH; exit 1
fi
usr_site="$work/root/usr/$("$python" cmake/python_install_dir.py /usr)"
[ -f "$usr_site/kovra/_installed.py" ] || { echo "the Python package is not in $usr_site"; exit 1; }
scripts/check-runpath.sh "$work/root"

echo "== a system's prefix: /usr/local, as the README installs it"
# A mount namespace of its own: a tmpfs over /usr/local holds the
# installation, and ldconfig writes the cache of a copy of /etc, so that the
# host's /usr/local and /etc stay as they are.
namespace=()
if unshare --mount true 2>/dev/null; then
  namespace=(unshare --mount)
elif unshare --mount --map-root-user true 2>/dev/null; then
  namespace=(unshare --mount --map-root-user)
fi
for program in cmake cc pkg-config ldconfig "$python"; do
  case $(command -v "$program" || echo /usr/local/missing) in
  /usr/local/*) echo "skipped: $program is not found outside /usr/local"; namespace=() ;;
  esac
done
if [ "${#namespace[@]}" -eq 0 ]; then
  echo "skipped: no mount namespace can be made here (unshare --mount)"
else
  mkdir "$work/etc"
  cp -a /etc/. "$work/etc" 2>/dev/null || true
  cat >"$work/usr-local.sh" <<'EOF'
set -euo pipefail
build=$1 python=$2 work=$3
mount -t tmpfs tmpfs /usr/local
mount --bind "$work/etc" /etc
cmake --install "$build" --prefix /usr/local >"$work/usr-local.log"
grep -q "run ldconfig" "$work/usr-local.log" || { echo "cmake --install does not ask for ldconfig"; exit 1; }
/usr/local/bin/kovra info examples/sample.cue >/dev/null
# pkg-config finds kovra.pc by its own search, the loader finds the library
# once ldconfig has run.
unset PKG_CONFIG_PATH
[ "$(realpath -m "$(pkg-config --variable=libdir kovra)")" = /usr/local/lib ] ||
  { echo "pkg-config does not find the kovra.pc of /usr/local"; exit 1; }
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror tests/c/consumer.c $(pkg-config --cflags --libs kovra) \
  -o "$work/system-consumer"
ldconfig
env -u LD_LIBRARY_PATH "$work/system-consumer"
looks_there='import site, sys; sys.exit(not any(d.startswith("/usr/local/") for d in site.getsitepackages()))'
if "$python" -c "$looks_there"; then
  # Outside the source tree, whose C++ folder kovra/ Python would see first.
  sample=$(pwd)/examples/sample.cue
  cd "$work"
  env -u PYTHONPATH -u KOVRA_LIBRARY "$python" -c '
import sys, kovra
assert kovra.__file__.startswith("/usr/local/"), kovra.__file__
with kovra.open(sys.argv[1]) as image:
    assert len(image.stream().read()) == image.media_size
print("imported and read through", kovra.__file__)' "$sample"
else
  echo "skipped: $python does not look for packages under /usr/local"
fi
EOF
  "${namespace[@]}" bash "$work/usr-local.sh" "$build" "$python" "$work"
fi

echo "installation checks passed"
