#!/bin/bash
# ardour-render.sh BUNDLE.vst3 -- the plug-in in a real DAW: Debian 12's Ardour 7, headless.
#
# Without any display, and without installing anything (tools/install-packages.sh brings Ardour
# and sox):
#   1. Ardour's own VST3 scanner must find the bundle's effect class;
#   2. ardour7-lua ("None (Dummy)" backend) makes a session with a stereo track and records a
#      short take, only to get a region whose files Ardour owns;
#   3. the take's files are replaced by an impulse in a short silence, then a sine that steps from
#      a quiet to a loud level;
#   4. ardour7-lua reloads the session, inserts the plug-in, reads its latency at once (no wait:
#      hosts bounce right after activating), bounces the track into a test render with the
#      plug-in active and driven into compression and into a reference with it deactivated, saves
#      the session and closes: every step must end cleanly (a host that dies on the way, on a heap
#      check or otherwise, fails here);
#   5. the latency read at once is the settled one, and the renders are measured with sox: the
#      compensated impulse lands where the reference has it, the loud part is reduced, and the
#      quiet-to-loud step comes out smaller than it went in;
#   6. ardour7-lua reloads the session once more, loads a VST3 preset into the running instance
#      (no oversampling in realtime, 8x offline, a 5 ms look-ahead; the load must not hang
#      Ardour) and exports the session, which Ardour processes offline: the exported impulse must
#      land within a sample of the source's (lua/export.lua).
# The measured renders are bounces: Ardour 7.3's headless export damages its own heap in about a
# third of runs with no plug-in on the track at all (lua/render.lua says more). The export pass
# therefore runs without the allocator checks, and an export that dies after the preset has
# loaded is tried again (a hang is never retried: it fails at once).
#
# Exit codes: 0 pass, 77 Ardour or sox missing (the test is skipped), anything else a failure.
# Environment: RUNS [1] runs the whole flow that many times in a row (for soak runs by hand);
# KEEP=1 keeps the work folder of a passing run.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

[ $# -eq 1 ] || { echo "usage: $0 BUNDLE.vst3" >&2; exit 2; }
BUNDLE=$(readlink -f "$1") || fail "bad path $1"
[ -d "$BUNDLE" ] || fail "$BUNDLE is not a VST3 bundle"
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-1}

ARDOUR_LUA=$(command -v ardour7-lua) || { echo "SKIP: ardour7-lua not installed (tools/install-packages.sh)"; exit 77; }
SCANNER=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$SCANNER" ] || { echo "SKIP: $SCANNER missing"; exit 77; }
command -v sox >/dev/null && command -v soxi >/dev/null || { echo "SKIP: sox not installed"; exit 77; }

RATE=48000
REC_SECONDS=2
TONE_FREQ=1000
QUIET_DBFS=-30   # first half of the take
LOUD_DBFS=-6     # second half
# "Input" +18 dB drives the loud part well into compression at the default ratio; "Output Trim"
# is left where it is, so the reduction shows in the level itself.
SETTINGS="Input=0.875"
# The impulse, 50 ms into the take, half-way through a silence that the level windows below skip.
LEAD=$((RATE / 10))
IMPULSE_AT=$((LEAD / 2))

# The preset the export pass loads: our state block with no oversampling in realtime, 8x offline
# ("osOffline" 4) and "Ahead 5 ms"; every parameter it leaves out takes its default.
PRESET_LABEL="Vorel Export Check"
PRESET_STATE='<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS osMode="0" osOffline="4" uiScale="100" detOs="0"><PARAM id="lookMode" value="3.0"/></PARAMETERS>'

# write_vst3_preset FILE CLASS_ID STATE_XML: a .vstpreset as the VST3 SDK lays it out (header with
# the class ID, the component state chunk, the chunk list); the component state is our state block
# (magic, length, the XML, a zero byte). Little-endian throughout.
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"; }
le64() { le32 "$1"; le32 0; }
write_vst3_preset() {
    local file=$1 cid=$2 xml=$3 n header=48
    n=${#xml}
    local stateSize=$((8 + n + 1))
    {
        printf 'VST3'; le32 1; printf '%s' "$cid"; le64 $((header + stateSize))
        printf 'VC2!'; le32 "$n"; printf '%s' "$xml"; printf '\x00'
        printf 'List'; le32 1; printf 'Comp'; le64 "$header"; le64 "$stateSize"
    } >"$file"
    [ "$(stat -c %s "$file")" = $((header + stateSize + 8 + 20)) ]
}

# A host heap that is damaged must not survive to a lucky exit: glibc's checking allocator aborts
# at the first inconsistency, and freed memory is filled so that a use after free reads garbage.
MALLOC_DEBUG_LIB=/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0
host_env=(env GLIBC_TUNABLES=glibc.malloc.perturb=165)
[ -f "$MALLOC_DEBUG_LIB" ] && host_env+=(LD_PRELOAD="$MALLOC_DEBUG_LIB" MALLOC_CHECK_=3)

# local_ardour_lua WORK: writes WORK/ardour-lua, Debian's ardour7-lua launcher with its data folder
# replaced by WORK/ardour-data: links to every entry of the shipped one but "patchfiles" (MIDI
# instrument names), which is empty. Sets LUA to the new launcher.
local_ardour_lua() {
    local work=$1 shipped entry
    shipped=$(sed -n 's/^export ARDOUR_DATA_PATH=//p' "$ARDOUR_LUA")
    [ -d "$shipped" ] || { echo "no ARDOUR_DATA_PATH in $ARDOUR_LUA" >&2; return 1; }
    mkdir -p "$work/ardour-data/patchfiles" || return 1
    for entry in "$shipped"/*; do
        [ "$(basename "$entry")" = patchfiles ] || ln -s "$entry" "$work/ardour-data/" || return 1
    done
    sed "s|^export ARDOUR_DATA_PATH=.*|export ARDOUR_DATA_PATH=$work/ardour-data|" "$ARDOUR_LUA" >"$work/ardour-lua" || return 1
    grep -qx "export ARDOUR_DATA_PATH=$work/ardour-data" "$work/ardour-lua" || return 1
    chmod +x "$work/ardour-lua"
    LUA=$work/ardour-lua
}

# The RMS level of a mono file between two times, from sox.
rms_of() { sox "$1" -n trim "$2" "$3" stats 2>&1 | awk '/RMS lev dB/{print $4}'; }
awk_check() { awk "BEGIN { exit !($1) }"; }
# The sample where a mono file peaks within the silent lead.
impulse_at() {
    sox "$1" -t dat - trim 0 "${LEAD}s" 2>/dev/null \
        | awk '!/^;/ { v = $2 < 0 ? -$2 : $2; if (v > m) { m = v; p = n } n++ } END { print p + 0 }'
}

run_once() {
    local run=$1
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/vorel-ardour.XXXXXX")
    mkdir -p "$WORK"/{vst3,cfg,cache,logs}
    cp -a "$BUNDLE" "$WORK/vst3/" || fail "cannot copy the bundle"

    # Ardour reads its MIDI instrument names (hundreds of files) on a thread of its own from
    # startup; a session as short as ours can end while that thread still runs, and Ardour then
    # fails an assertion at exit (seen once in 49 runs, every check passed, no plug-in frame in
    # any thread). Our tracks carry no MIDI: Ardour gets its data folder as shipped, with an empty
    # folder of instrument names, so the loader has nothing to read.
    local_ardour_lua "$WORK" || fail "cannot prepare Ardour's data folder"

    # Headless, and nothing read from or written to the user's own folders.
    (
        unset DISPLAY WAYLAND_DISPLAY
        export HOME=$WORK XDG_CONFIG_HOME=$WORK/cfg XDG_CACHE_HOME=$WORK/cache VST3_PATH=$WORK/vst3
        export LD_LIBRARY_PATH=/usr/lib/ardour7

        local name bundle
        name=$(basename "$BUNDLE" .vst3)
        bundle=$WORK/vst3/$name.vst3

        timeout -k 5 120 "$SCANNER" -f -v "$bundle" >"$WORK/logs/scan.log" 2>&1 \
            || { tail -20 "$WORK/logs/scan.log"; fail "Ardour's VST3 scanner failed"; }
        local info uid
        info=$(grep -m1 '<VST3Info ' "$WORK/logs/scan.log") || fail "the scanner found no effect class"
        uid=$(sed -E 's/.* uid="([0-9A-Fa-f]+)".*/\1/' <<<"$info")

        # On a loaded machine the Dummy backend can drop cycles while recording, and Ardour then
        # splits the take into two regions, or leaves the session without a range. That says
        # nothing about the plug-in, which is not loaded yet: such a take is recorded again in a
        # new session, a few times at most.
        local session=$WORK/session rc attempt
        for attempt in 1 2 3; do
            rm -rf "$session"
            timeout -k 10 120 "${host_env[@]}" stdbuf -oL "$LUA" "$HERE/lua/create_session.lua" \
                "$session" check "$RATE" "$REC_SECONDS" >"$WORK/logs/session.log" 2>&1
            rc=$?
            grep -qE 'expected one recorded region|the session has no range' "$WORK/logs/session.log" || break
            echo "SESSION: the take came out split or without a range; recording again"
        done
        { [ $rc = 0 ] && grep -q '^CHECK phase1_ok' "$WORK/logs/session.log"; } \
            || { grep -v call-slot "$WORK/logs/session.log" | tail -20; fail "creating the session: rc=$rc"; }

        mapfile -t sources < <(sed -n 's/^SRC //p' "$WORK/logs/session.log")
        [ ${#sources[@]} = 2 ] || fail "expected 2 source files, got ${#sources[@]}"

        # An impulse (0.125) in a silent lead, a quiet half, then a loud half of the same tone,
        # replacing the take sample for sample.
        local n half
        n=$(soxi -s "${sources[0]}" 2>/dev/null) || fail "cannot read ${sources[0]}"
        half=$((n / 2))
        { head -c $((IMPULSE_AT * 4)) /dev/zero; printf '\x00\x00\x00\x3e'; head -c $(((LEAD - IMPULSE_AT - 1) * 4)) /dev/zero; } \
            >"$WORK/lead.f32"
        sox -t raw -e floating-point -b 32 -L -r "$RATE" -c 1 "$WORK/lead.f32" -b 32 -e floating-point "$WORK/lead.wav"
        sox -n -r "$RATE" -c 1 -b 32 -e floating-point "$WORK/quiet.wav" synth "$((half - LEAD))s" sine "$TONE_FREQ" gain "$QUIET_DBFS"
        sox -n -r "$RATE" -c 1 -b 32 -e floating-point "$WORK/loud.wav" synth "$((n - half))s" sine "$TONE_FREQ" gain "$LOUD_DBFS"
        for f in "${sources[@]}"; do
            sox "$WORK/lead.wav" "$WORK/quiet.wav" "$WORK/loud.wav" -b 32 -e floating-point "$f" || fail "sox could not write $f"
            [ "$(soxi -s "$f" 2>/dev/null)" = "$n" ] || fail "length mismatch for $f"
        done

        timeout -k 10 300 "${host_env[@]}" stdbuf -oL "$LUA" "$HERE/lua/render.lua" \
            "$session" check "$uid" "$SETTINGS" >"$WORK/logs/render.log" 2>&1
        rc=$?
        grep '^CHECK' "$WORK/logs/render.log" | sed 's/^CHECK /ARDOUR: /'
        if [ $rc != 0 ] || ! grep -q '^CHECK render_ok' "$WORK/logs/render.log"; then
            grep -v -e call-slot -e '^CHECK' "$WORK/logs/render.log" | tail -20
            fail "Ardour with the plug-in: rc=$rc (logs in $WORK/logs)"
        fi
        # The host must also have closed cleanly after the save.
        grep -qE 'double free|corrupt|invalid pointer|invalid next size|malloc\(\)|free\(\)' "$WORK/logs/render.log" \
            && fail "the allocator reported a damaged heap (logs in $WORK/logs)"

        local latency atBounce after
        latency=$(sed -n 's/^CHECK plugin_latency \([0-9]*\)$/\1/p' "$WORK/logs/render.log")
        atBounce=$(sed -n 's/^CHECK plugin_latency_at_bounce \([0-9]*\)$/\1/p' "$WORK/logs/render.log")
        after=$(sed -n 's/^CHECK plugin_latency_after_set \([0-9]*\)$/\1/p' "$WORK/logs/render.log")
        [ -n "$latency" ] && [ -n "$atBounce" ] || fail "Ardour read no latency"

        # One mono file per channel and render, as Ardour printed them.
        local -A rendered=()
        local kind chan path
        while read -r kind chan path; do
            rendered[$kind$chan]=$path
        done < <(sed -n 's/^CHECK file \(ref\|test\) \([0-9]*\) \(.*\)$/\1 \2 \3/p' "$WORK/logs/render.log")
        for kind in ref0 ref1 test0 test1; do
            [ -s "${rendered[$kind]:-}" ] || fail "render $kind is missing"
        done

        # The figure read at activation, with no wait, must already be the plug-in's settled one: a
        # host that bounces at once compensates with it.
        [ "$latency" -gt 0 ] && [ "$latency" -lt 4800 ] || fail "Ardour read a latency of $latency samples at activation"
        [ "$latency" = "$after" ] || fail "Ardour read $latency samples at activation, $after once settled"
        echo "LATENCY: Ardour reads $latency samples at activation"

        # Ardour moves the bounce back by the plug-in's figure, so the impulse must land where the
        # reference has it: within a sample, since the oversampler's delay is fractional and the
        # figure rounded. A stale figure leaves it late by the whole latency.
        local c refAt testAt
        for c in 0 1; do
            refAt=$(impulse_at "${rendered[ref$c]}"); testAt=$(impulse_at "${rendered[test$c]}")
            echo "IMPULSE: ch$((c + 1)) at $refAt in the reference, $testAt in the test render" \
                 "(Ardour held $atBounce samples just before bouncing)"
            [ "$refAt" = "$IMPULSE_AT" ] || fail "the reference has the impulse at $refAt, not $IMPULSE_AT"
            [ $((testAt - refAt)) -le 1 ] && [ $((refAt - testAt)) -le 1 ] \
                || fail "the bounce is misaligned: the impulse comes out $((testAt - refAt)) samples late"
        done

        # Measure inside each half, clear of the step and its release.
        local q0 q1 l0 l1
        q0=$(awk -v n="$half" -v r="$RATE" 'BEGIN { printf "%.3f", n / r * 0.4 }')
        q1=$(awk -v n="$half" -v r="$RATE" 'BEGIN { printf "%.3f", n / r * 0.5 }')
        l0=$(awk -v n="$half" -v r="$RATE" 'BEGIN { printf "%.3f", n / r * 1.5 }')
        l1=$(awk -v n="$half" -v r="$RATE" 'BEGIN { printf "%.3f", n / r * 0.4 }')
        for c in 1 2; do
            local rq rl tq tl
            local ref=${rendered[ref$((c - 1))]} test=${rendered[test$((c - 1))]}
            rq=$(rms_of "$ref" "$q0" "$q1"); rl=$(rms_of "$ref" "$l0" "$l1")
            tq=$(rms_of "$test" "$q0" "$q1"); tl=$(rms_of "$test" "$l0" "$l1")
            local inStep outStep reduction
            inStep=$(awk -v a="$rl" -v b="$rq" 'BEGIN { printf "%.2f", a - b }')
            outStep=$(awk -v a="$tl" -v b="$tq" 'BEGIN { printf "%.2f", a - b }')
            reduction=$(awk -v t="$tl" -v r="$rl" 'BEGIN { printf "%.2f", r + 18 - t }')
            echo "LEVEL: ch$c reference quiet $rq / loud $rl dBFS, test quiet $tq / loud $tl dBFS;" \
                 "step in $inStep dB, out $outStep dB; loud part reduced $reduction dB below its +18 dB drive"
            awk_check "$rq > $QUIET_DBFS - 4 && $rq < $QUIET_DBFS" || fail "ch$c reference quiet level $rq dBFS"
            awk_check "$rl > $LOUD_DBFS - 4 && $rl < $LOUD_DBFS" || fail "ch$c reference loud level $rl dBFS"
            awk_check "$outStep < $inStep - 6" || fail "ch$c is not compressed: step $outStep dB out of $inStep dB in"
            awk_check "$reduction > 6" || fail "ch$c loud part reduced only $reduction dB"
            awk_check "$tl < 0" || fail "ch$c loud part at $tl dBFS"

        done

        # An export of the session, as a user makes one: Ardour switches the plug-in to offline
        # processing. A VST3 preset loaded into the running instance first (which must not hang
        # Ardour) sets no oversampling in realtime, 8x offline and a 5 ms look-ahead; the exported
        # impulse must land where the source has it, within a sample.
        local presets="$WORK/.vst3/presets/OLVAN Audio/$name"
        mkdir -p "$presets" "$WORK/export"
        write_vst3_preset "$presets/$PRESET_LABEL.vstpreset" "$uid" "$PRESET_STATE" || fail "cannot write the preset"
        local attempt
        for attempt in 1 2 3; do
            timeout -k 10 120 stdbuf -oL "$LUA" "$HERE/lua/export.lua" "$session" check "$uid" "$PRESET_LABEL" \
                "$WORK/export" >"$WORK/logs/export.log" 2>&1
            rc=$?
            [ $rc = 124 ] || [ $rc = 137 ] && { grep '^CHECK' "$WORK/logs/export.log"; fail "Ardour hung (preset load or export)"; }
            grep -q '^CHECK export_ok' "$WORK/logs/export.log" && break
            # Ardour 7.3's headless export can die on its own heap with no plug-in involved (see
            # lua/render.lua); a pass that never got to export proves nothing either way.
            grep -q '^CHECK preset_loaded' "$WORK/logs/export.log" || break
            echo "EXPORT: Ardour ended the export with rc=$rc; exporting again"
        done
        grep '^CHECK' "$WORK/logs/export.log" | sed 's/^CHECK /ARDOUR: /'
        [ $rc = 0 ] && grep -q '^CHECK export_ok' "$WORK/logs/export.log" \
            || { grep -v -e call-slot -e '^CHECK' "$WORK/logs/export.log" | tail -20; fail "the export: rc=$rc (logs in $WORK/logs)"; }
        local exported presetLatency exportAt
        exported=$(find "$WORK/export" -name '*.wav' | head -1)
        [ -s "$exported" ] || fail "the export wrote no file"
        presetLatency=$(sed -n 's/^CHECK latency_after_preset \([0-9]*\)$/\1/p' "$WORK/logs/export.log")
        exportAt=$(impulse_at "$exported")
        echo "EXPORT: impulse at $exportAt (the source has it at $IMPULSE_AT); Ardour read ${presetLatency:-no} samples after the preset"
        [ $((exportAt - IMPULSE_AT)) -le 1 ] && [ $((IMPULSE_AT - exportAt)) -le 1 ] \
            || fail "the export is misaligned: the impulse comes out $((exportAt - IMPULSE_AT)) samples late"
        # The figure covers the 8x oversampler as well as the look-ahead, in realtime already.
        [ -n "$presetLatency" ] && [ "$presetLatency" -gt $((RATE / 200)) ] \
            || fail "Ardour read ${presetLatency:-no} latency after the preset (the look-ahead alone is $((RATE / 200)))"
    ) || { echo "RESULT: FAIL (run $run, work folder $WORK)"; return 1; }

    [ "${KEEP:-0}" = 1 ] || rm -rf "$WORK"
    echo "RESULT: PASS (run $run)"
}

failures=0
for ((i = 1; i <= RUNS; ++i)); do
    run_once "$i" || failures=$((failures + 1))
done
echo "SUMMARY: $failures of $RUNS runs failed"
[ $failures = 0 ]
