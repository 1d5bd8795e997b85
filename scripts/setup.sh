#!/bin/bash
# Installs what building and testing Quorvix needs on Debian 12, when missing,
# then configures and builds into build/ (or $QUORVIX_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# libjpeg62-turbo-dev: JPEG reads and re-encodings in bounded memory;
# libseccomp-dev and pkgconf: the picture readers' system call filter;
# xvfb, xauth, xdotool and libx11-dev: the tests that run the program on a real
# X server; desktop-file-utils: the install test checks the desktop entry;
# libjpeg-turbo-progs and libvips-tools: the benchmarks' baselines;
# exfat-fuse, exfatprogs, fusefat, dosfstools, ntfs-3g and fuse3: the tests that
# copy and rename on USB-stick media made on loop images, and the checkers they
# run on them afterwards (fsck.exfat, fsck.fat, ntfsfix).
packages=(build-essential cmake qt6-base-dev qt6-image-formats-plugins libgl1-mesa-dev libx11-dev
          libjpeg62-turbo-dev libseccomp-dev pkgconf xvfb xauth xdotool x11-utils imagemagick desktop-file-utils
          libjpeg-turbo-progs libvips-tools exfat-fuse exfatprogs fusefat dosfstools ntfs-3g fuse3)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${QUORVIX_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUORVIX_CMAKE_ARGS:-} > "$build.cmake.log" 2>&1 \
    || { cat "$build.cmake.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"
