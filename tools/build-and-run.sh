#!/usr/bin/env bash
# Installs the packages, builds Vorel.vst3, installs it where Linux VST3 hosts look (~/.vst3) and
# runs it, as a host would, on a generated music-like signal (or on the WAV file given as $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VOREL_JOBS:-$(nproc)}

# A file that cannot be read is said at once, not after the packages and the build.
if [ $# -gt 0 ] && { [ ! -f "$1" ] || [ ! -r "$1" ]; }; then
    echo "build-and-run.sh: cannot read the audio file $1" >&2
    exit 1
fi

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
