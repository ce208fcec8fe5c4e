#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing kovra needs; with
# --windows also those of the Windows cross build and its tests under Wine
# (mingw-w64 with the posix thread model and its zlib, Wine, GoogleTest's
# sources).
set -euo pipefail
packages=(cmake ninja-build g++ clang libgtest-dev flex bison pkg-config python3 libssl-dev zlib1g-dev
  libclang-rt-dev llvm strace libbenchmark-dev scdoc bash-completion man-db git
  python3-pytest python3-pycdlib mypy python3-pip python3-setuptools python3-wheel doxygen
  genisoimage libexpat1-dev libarchive-dev libsndfile1-dev libflac-dev lame flac)
windows_packages=()
if [ "${1:-}" = "--windows" ]; then
  windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 googletest)
fi
missing() {
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
  done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_windows_packages < <(missing "${windows_packages[@]}")
[ ${#missing_packages[@]} -eq 0 ] && [ ${#missing_windows_packages[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
[ ${#missing_packages[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing_packages[@]}"
# Wine's recommended packages (fonts, sound, graphics drivers) serve no
# headless test.
[ ${#missing_windows_packages[@]} -eq 0 ] ||
  $sudo apt-get install -y -qq --no-install-recommends "${missing_windows_packages[@]}"
