#!/usr/bin/env bash
# Installs the packages the build needs, builds Vorel.vst3, installs it where Linux VST3 hosts
# look (~/.vst3) and runs it, as a host would, on a generated music-like signal (or on the audio
# file given as $1).
#
# The build folder is the one tools/run-tests.sh and the README's loop use (Ninja, line tables
# only), so either after the other rebuilds only what changed. The installed bundle leaves out
# the debug information (a few MB instead of some 30); VOREL_DEBUG_INFO=1 builds full debug
# information and installs it whole, for a debugger in the DAW.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VOREL_JOBS:-$(nproc)}

# A file that cannot be read is said at once, not after the packages and the build.
if [ $# -gt 0 ] && { [ ! -f "$1" ] || [ ! -r "$1" ]; }; then
    echo "build-and-run.sh: cannot read the audio file $1" >&2
    exit 1
fi

bash "$root/tools/install-packages.sh" --build

debug=${VOREL_DEBUG_INFO:-0}
flags="-O2 -g1 -DNDEBUG"
[ "$debug" = 1 ] && flags="-O2 -g -DNDEBUG"
# A folder configured before keeps its generator (cmake refuses to change it).
generator=(-G Ninja)
[ -f "$root/build/CMakeCache.txt" ] && generator=()
cmake -S "$root" -B "$root/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags"
cmake --build "$root/build" -j"$jobs" --target Vorel_VST3 vorel_render

bundle=$(find "$root/build/Vorel_artefacts" -maxdepth 3 -type d -name Vorel.vst3 | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vorel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
if [ "$debug" != 1 ]; then
    # The symbols stay (a crash's stack still names the functions); the line tables go.
    find "$HOME/.vst3/Vorel.vst3" -name '*.so' -exec strip --strip-debug {} +
fi
echo "Installed $HOME/.vst3/Vorel.vst3 ($(du -sh "$HOME/.vst3/Vorel.vst3" | cut -f1))"

input=()
[ $# -gt 0 ] && input=(--in "$1")
"$root/build/tools/vorel_render" --plugin "$HOME/.vst3/Vorel.vst3" "${input[@]}" --out "$root/build/vorel_render_out.wav"
