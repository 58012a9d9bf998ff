#!/usr/bin/env bash
# Installs the Debian 12 packages Vorel needs (as root):
#   tools/install-packages.sh           to build, run and test it (what tools/run-tests.sh needs);
#   tools/install-packages.sh --build   only to build the plug-in and run it (tools/build-and-run.sh).
set -euo pipefail

# The compiler, the framework, and what the build runs (Ninja, ccache, patch for the framework's
# plug-in client). GoogleTest's headers are read when the build is configured.
build=(
    juce-modules-source cmake ninja-build make g++ pkg-config ccache libgtest-dev libxsimd-dev patch
)
# The tests: a virtual display with a window manager for the real-window tests, the fonts the
# painted tests draw with, Ardour and sox for the real-DAW test, clang for the fuzzers, and
# clang-format for the format check.
tests=(
    xvfb xauth openbox x11-utils fonts-dejavu-core fonts-liberation fonts-cantarell
    ardour sox clang libclang-rt-14-dev clang-format
)

packages=("${build[@]}")
case "${1:-}" in
    --build) ;;
    "") packages+=("${tests[@]}") ;;
    *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
