#!/usr/bin/env bash
# Installs every Debian 12 package Vorel needs to build, test and run (as root).
set -euo pipefail

packages=(
    juce-modules-source cmake make g++ pkg-config ccache libgtest-dev
    xvfb xauth openbox x11-utils fonts-dejavu-core fonts-liberation fonts-cantarell patch
    ardour sox libxsimd-dev ninja-build clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
