#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows build, cross-compiled on Linux and tested under Wine:
#
#   scripts/windows-cross-test.sh [BUILD_DIRECTORY]   (default build-windows)
#
# installs mingw-w64 and Wine, builds kovra.dll with its import library,
# libkovra_vorrel.a, kovra.exe and the test programs with mingw-w64 (GoogleTest
# from Debian's sources), checks that kovra.dll exports exactly the functions
# that include/kovra/ declares, runs the test suite under Wine in a prefix of
# its own inside the build directory, and compares kovra.exe with the Linux
# tool (built in build/ when missing) on the sample image and on a cue sheet
# opened by its Z:\ path whose data file is named by another drive's path.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

build=${1:-build-windows}
native=build
jobs=$(nproc)

scripts/install-dependencies.sh --windows

echo "== Windows cross build ($build)"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKOVRA_WARNINGS_AS_ERRORS=ON \
  -DKOVRA_GOOGLETEST_SOURCE_DIR=/usr/src/googletest \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine
cmake --build "$build" -j "$jobs"

echo "== kovra.dll exports"
declared=$(grep -ho 'KOVRA_EXTERN[^;]*' include/kovra/*.h | grep -o 'kovra_[a-z0-9_]* *(' |
  tr -d ' (' | sort -u)
exported=$(x86_64-w64-mingw32-objdump -p "$build/kovra.dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { table = 0 }
       table { print $NF }' | sort)
if [ "$exported" != "$declared" ]; then
  echo "kovra.dll does not export exactly the declared functions:"
  diff <(echo "$declared") <(echo "$exported") || true
  exit 1
fi
echo "kovra.dll exports the $(echo "$exported" | wc -l) declared kovra_* functions and nothing else"

# Wine, headless, in a prefix of this build only. A persistent server keeps
# Wine's own processes (started here, with their output away from the tests')
# alive across the test programs, which then start at once; they all end with
# the server when this script ends.
# No Mono or Gecko installer is offered for the new prefix.
export WINEPREFIX="$PWD/$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all DISPLAY=
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPATH="Z:$(echo "$PWD/$build" | tr / '\\')"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
mkdir -p "$WINEPREFIX"
# A server left running for this prefix serves as well.
wineserver -p 2>/dev/null || true
echo "== Wine prefix"
wineboot -i >"$build/wineboot.log" 2>&1 </dev/null
wine cmd /c exit >>"$build/wineboot.log" 2>&1 </dev/null

echo "== tests under Wine"
# Under a loaded machine Wine now and then fails to start a test program (no
# output, a failure within milliseconds); such a test runs a second time.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2

echo "== kovra.exe against the Linux tool"
if [ ! -x "$native/kovra" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$native" -j "$jobs" --target kovra_tool
fi
linux_tool="$PWD/$native/kovra"
windows_tool="$PWD/$build/kovra.exe"
checks="$PWD/$build/tool-checks"
rm -rf "$checks"
mkdir -p "$checks/image"

# Runs one command line with both tools in the current directory; their
# standard output, standard error and exit status must be the same.
same_as_linux() {
  local status=0 windows_status=0
  "$linux_tool" "$@" >"$checks/linux.out" 2>"$checks/linux.err" </dev/null || status=$?
  wine "$windows_tool" "$@" >"$checks/windows.out" 2>"$checks/windows.err" </dev/null ||
    windows_status=$?
  if [ "$status" != "$windows_status" ] || ! cmp -s "$checks/linux.out" "$checks/windows.out" ||
    ! cmp -s "$checks/linux.err" "$checks/windows.err"; then
    echo "kovra.exe $* differs from kovra $* (exit status $windows_status, Linux $status):"
    diff "$checks/linux.out" "$checks/windows.out" || true
    diff "$checks/linux.err" "$checks/windows.err" || true
    exit 1
  fi
  echo "same: kovra $* (exit status $status)"
}

(
  cd examples
  same_as_linux info sample.cue
  same_as_linux info --json sample.cue
  same_as_linux read sample.cue --sha256 -o "$checks/sample.iso" --track 1
  same_as_linux read sample.cue --sha256 --md5 -o "$checks/stream.bin"
  same_as_linux read sample.cue --track 1 --raw --md5 -o "$checks/track1.bin"
  same_as_linux read sample.cue --track 2 --wav --sha256 -o "$checks/track2.wav"
  same_as_linux verify --hashes sample.cue
  same_as_linux info --json=x sample.cue
  same_as_linux read sample.cue --track 3
  same_as_linux read sample.cue -o
)

# verify --dat against a datafile made from the sample's own track files and
# sheet: both tools give the same report, for the sheet as listed and with
# other line ends; a zipped datafile is refused on Windows with a message.
mkdir -p "$checks/datafile"
cp examples/sample.cue examples/sample.bin "$checks/datafile/"
(
  cd "$checks/datafile"
  "$linux_tool" info --json --hashes sample.cue | python3 -c '
import hashlib, json, sys, zipfile, zlib
tracks = json.load(sys.stdin)["tracks"]
sheet = open("sample.cue", "rb").read()
rom = "    <rom name=\"%s\" size=\"%d\" crc=\"%s\" sha1=\"%s\"/>\n"
text = "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>Sample</name></header>\n  <game name=\"Sample\">\n"
text += rom % ("sample.cue", len(sheet), "%08x" % zlib.crc32(sheet), hashlib.sha1(sheet).hexdigest())
for number, track in enumerate(tracks, 1):
    hashes = track["hashes"]
    text += rom % ("sample (Track %d).bin" % number, hashes["size"], hashes["crc32"], hashes["sha1"])
open("sample.dat", "w").write(text + "  </game>\n</datafile>\n")
open("crlf.cue", "wb").write(sheet.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
with zipfile.ZipFile("sample.zip", "w") as archive:
    archive.write("sample.dat")
'
  same_as_linux verify --dat sample.dat sample.cue
  same_as_linux verify --json --dat sample.dat sample.cue crlf.cue
  status=0
  wine "$windows_tool" verify --dat sample.zip sample.cue >"$checks/zip.out" 2>"$checks/zip.err" </dev/null ||
    status=$?
  if [ "$status" != 1 ] || [ -s "$checks/zip.out" ] ||
    ! grep -q "kovra for Windows reads no ZIP archives" "$checks/zip.err"; then
    echo "kovra.exe verify --dat sample.zip is not refused (exit status $status):"
    cat "$checks/zip.out" "$checks/zip.err"
    exit 1
  fi
  echo "refused: kovra.exe verify --dat sample.zip"
)

# A damaged sector: both keep what was read before it under OUT.partial.
cp examples/sample.bin "$checks/image/damaged.bin"
printf '\125' | dd of="$checks/image/damaged.bin" bs=1 seek=$((2352 * 10 + 3)) conv=notrunc 2>/dev/null
sed 's|"sample.bin"|"damaged.bin"|' examples/sample.cue >"$checks/image/damaged.cue"
(
  cd "$checks/image"
  same_as_linux read damaged.cue --sha256 -o damaged.iso
)

# A cue sheet written elsewhere names its data file by another drive's path:
# the library looks for it in the cue sheet's directory, opened here by the
# cue sheet's Z:\ path.
cp examples/sample.bin "$checks/image/disc.bin"
sed 's|^FILE "sample.bin"|FILE "D:\\rips\\old\\disc.bin"|' examples/sample.cue >"$checks/image/disc.cue"
grep -q 'FILE "D:\\rips\\old\\disc.bin"' "$checks/image/disc.cue"
sheet="Z:$(echo "$checks/image/disc.cue" | tr / '\\')"
wine "$windows_tool" info "$sheet" | tee "$checks/drive.out"
grep -q "^Cue sheet: $(echo "$sheet" | sed 's/\\/\\\\/g')\$" "$checks/drive.out"
grep -q "  $(echo "${sheet%disc.cue}disc.bin" | sed 's/\\/\\\\/g')\$" "$checks/drive.out"
windows_digest=$(wine "$windows_tool" read "$sheet" --sha256 -o "$checks/drive.bin")
linux_digest=$("$linux_tool" read "$checks/image/disc.cue" --sha256 -o "$checks/drive.bin")
if [ "${windows_digest##* = }" != "${linux_digest##* = }" ]; then
  echo "the disc stream read by its Z:\\ path differs: $windows_digest, Linux $linux_digest"
  exit 1
fi
echo "same: the disc stream of $sheet ($windows_digest)"

echo "Windows cross build and tests passed in $(($(date +%s) - started)) s"
