#!/usr/bin/env bash
# Installs the packages, builds Vorel.vst3, installs it where Linux VST3 hosts look (~/.vst3) and
# runs it, as a host would, on a generated music-like signal (or on the WAV file given as $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VOREL_JOBS:-$(nproc)}

bash "$root/tools/install-packages.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$jobs" --target Vorel_VST3 vorel_render

bundle=$(find "$root/build/Vorel_artefacts" -maxdepth 3 -type d -name Vorel.vst3 | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vorel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vorel.vst3"

input=()
[ $# -gt 0 ] && input=(--in "$1")
"$root/build/tools/vorel_render" --plugin "$HOME/.vst3/Vorel.vst3" "${input[@]}" --out "$root/build/vorel_render_out.wav"
