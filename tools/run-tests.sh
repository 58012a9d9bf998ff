#!/usr/bin/env bash
# Installs the packages, then builds and runs every test in three configurations:
#   build        every target (plug-in, tests, tools, benchmark), warnings as errors, and the
#                whole suite;
#   build-asan   the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#   build-tsan   every test that starts a thread (ctest label "concurrent") under ThreadSanitizer;
# then runs the two libFuzzer targets (build-fuzz, clang) for a bounded time each (fuzz/README.md).
# docs/building-and-testing.md has the labels and the time this takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VOREL_JOBS:-$(nproc)}

bash "$root/tools/install-packages.sh"

# Scratch folders of this run (a settings folder unless one is given, the fuzzers' new inputs)
# go when it ends, however it ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$scratch/config}"
mkdir -p "$XDG_CONFIG_HOME"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# The leak check does not scan thread-local storage as a root: with glibc 2.36, GCC 12's
# LeakSanitizer records a garbage range for the dynamic TLS block of the dlopen'd plug-in (the
# framework's one thread-local flag; seen "DTLS 7 at 0x2427-0x100003529") and its tracer crashes on
# it at exit, in some builds and not others. Not scanning TLS can only add leak reports (for a
# block held only from TLS), never hide one; the one such report, a list the dynamic loader
# keeps for a dlopen'd plug-in, is suppressed in tools/lsan.supp.
export LSAN_OPTIONS="use_tls=0:suppressions=$root/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp"

# Where the time goes: each step prints the wall time so far and the processor time its children
# have used (bash's "times": user and system). "times" runs in this shell, not in a command
# substitution, whose subshell has no children of its own to report.
SECONDS=0
step() {
    echo "== $* -- ${SECONDS}s elapsed; processor time (user, system) of this script, then of what it ran:"
    times
}

# Ninja keeps every core busy across targets (make waits for a library before its users start).
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# configure DIR CMAKE_ARGS... (a folder configured before keeps its generator). Every folder is
# built from nothing, so our sources are compiled a batch at a time (a unity build,
# cmake/VorelBuildSpeed.cmake): that parses the framework's headers once a batch, not once a file.
configure() {
    local dir=$1; shift
    local chosen=("${generator[@]}")
    [ -f "$root/$dir/CMakeCache.txt" ] && chosen=()
    cmake -S "$root" -B "$root/$dir" "${chosen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_UNITY_BUILD=ON "$@"
}

# The real-window tests run after the rest, in one virtual display of their own. They wait for
# what the window manager does, never for a guessed time, so like every other test they must pass
# at once: a failure is a fault to find, not one to retry.
run_suite() {
    local dir=$1
    ctest --test-dir "$root/$dir" -j"$jobs" --output-on-failure --no-tests=error -LE '^window$'
    ctest --test-dir "$root/$dir" --output-on-failure --no-tests=error -L '^window$'
}

# CI reads no debugger's variables: line tables (-g1) are enough for a crash's stack and take
# far less to write than full debug information. The code is the same as a user's build.
# The sources as clang-format lays them out (.clang-format); a second, not a build.
step "format"
bash "$root/tools/check-format.sh"

step "plain build"
configure build -DVOREL_WERROR=ON -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
                -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$root/build" -j"$jobs"
step "plain tests"
run_suite build

# One definition of every framework class in the plug-in: its VST3 client compiles framework
# classes that cmake/patches changes, so no other object of Vorel.so may compile them (the hosting
# code, which includes the same header, stays out of the plug-in). GCC's link-time optimiser
# compares the layout of every type across the objects it links; this folder builds only the
# plug-in that way, at -O1 without debug information (the check reads types, not code), and any
# report fails the run. The one report left aside is libpng's: the framework declares libpng's C
# functions inside a namespace of its own and the editor's picture reader includes png.h as it is,
# so each function has two spellings of its opaque argument types but one definition, in libpng.
# Then no hosting symbol may be defined in the plug-in.
step "one-definition check"
configure build-odr -DVOREL_WERROR=ON -DVOREL_BUILD_TESTS=OFF -DVOREL_BUILD_BENCH=OFF \
                    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
                    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
                    -DCMAKE_MODULE_LINKER_FLAGS="-flto=$jobs -Wodr -Wlto-type-mismatch"
plugin_binary="$root/build-odr/Vorel_artefacts/RelWithDebInfo/VST3/Vorel.vst3/Contents/x86_64-linux/Vorel.so"
rm -f "$plugin_binary" # the link is the check: it must run
cmake --build "$root/build-odr" -j"$jobs" --target Vorel_VST3 2>&1 | tee "$root/build-odr/link.log"
if grep -E 'violates the C\+\+ One Definition Rule|-Wlto-type-mismatch' "$root/build-odr/link.log" \
        | grep -v '/usr/include/libpng16/png\.h:'; then
    echo "two definitions of one type in the plug-in (above)" >&2
    exit 1
fi
if nm -C --defined-only "$plugin_binary" | grep -E 'VST3PluginFormat|VST3PluginInstance'; then
    echo "the plug-in carries the framework's VST3 hosting code (above)" >&2
    exit 1
fi

# The sanitizer builds compile only the tests and what they load (vorel_tests is every test
# executable but the windows' and the render tool's, which runs the tool it is built with).
step "ASan+UBSan build"
# Each test executable runs as one process here (VOREL_TESTS_PER_EXECUTABLE, tests/CMakeLists.txt):
# a process under the sanitizer takes about a second to start, which one process per test paid
# some 1,600 times; the plain build above runs every test in a process of its own.
configure build-asan -DVOREL_SANITIZE=address -DVOREL_BUILD_BENCH=OFF -DVOREL_TESTS_PER_EXECUTABLE=ON
cmake --build "$root/build-asan" -j"$jobs" --target vorel_tests vorel_window_tests vorel_render_tests
step "ASan+UBSan tests"
run_suite build-asan

# ThreadSanitizer runs the label "concurrent" alone, so it compiles only the test sources that hold
# such tests (cmake/VorelBuildSpeed.cmake): the same tests run as with every source compiled.
step "TSan build"
configure build-tsan -DVOREL_SANITIZE=thread -DVOREL_BUILD_BENCH=OFF -DVOREL_CONCURRENT_TESTS_ONLY=ON
cmake --build "$root/build-tsan" -j"$jobs" --target vorel_tests
step "TSan tests"
ctest --test-dir "$root/build-tsan" -j"$jobs" --output-on-failure --no-tests=error -L '^concurrent$'

step "fuzzing"
# Coverage-guided fuzzing of the stored-XML reader and the state restore, about a minute each,
# both at once (one core each). Any finding (a crash, a sanitizer report, a broken property, a
# timeout) fails the run and leaves its input in build-fuzz/findings. New inputs go to a scratch
# folder, never into the committed seeds. Line tables are all a finding's stack needs, as in the
# builds above. Only the two targets and what they link are built (fuzz/CMakeLists.txt).
configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
          -DVOREL_BUILD_FUZZERS=ON -DVOREL_BUILD_TESTS=OFF -DVOREL_BUILD_BENCH=OFF
cmake --build "$root/build-fuzz" -j"$jobs" --target vorel_fuzz_stored_xml vorel_fuzz_state_restore
mkdir -p "$root/build-fuzz/findings"

fuzzers=()
for target in stored-xml state-restore; do
    mkdir -p "$scratch/$target"
    "$root/build-fuzz/fuzz/vorel_fuzz_${target//-/_}" -max_total_time="${VOREL_FUZZ_SECONDS:-60}" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/$target-" \
        -dict="$root/fuzz/vorel.dict" "$scratch/$target" "$root/fuzz/corpus/$target" > "$scratch/$target.log" 2>&1 &
    fuzzers+=("$target:$!")
done
failed=0
for entry in "${fuzzers[@]}"; do
    target=${entry%%:*}
    status=0
    wait "${entry#*:}" || status=$?
    echo "-- fuzzer $target (exit status $status):"
    cat "$scratch/$target.log"
    [ "$status" -eq 0 ] || failed=1
done
[ "$failed" -eq 0 ] || { echo "a fuzzer found a fault: its input is in $root/build-fuzz/findings" >&2; exit 1; }
step "done"
