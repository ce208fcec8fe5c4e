#!/usr/bin/env bash
# Installs the Debian packages that building and testing kovra needs.
set -euo pipefail
packages=(cmake ninja-build g++ clang libgtest-dev flex bison pkg-config python3 libssl-dev zlib1g-dev
  libclang-rt-14-dev llvm-14 libbenchmark-dev scdoc bash-completion man-db git
  python3-pytest python3-pycdlib mypy python3-pip python3-setuptools python3-wheel doxygen)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
