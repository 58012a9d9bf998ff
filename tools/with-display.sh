#!/usr/bin/env bash
# Runs a program with an X display: the current one when it answers, else a virtual one with a
# window manager (JUCE's windows die with BadAtom on a bare X server, whose window-manager atoms
# nobody created).
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

# The program starts once the window manager has announced itself on the root window (or after
# 20 s, when the tests then fail and say what they missed), not after a guessed while.
# VOREL_SCREEN sets the virtual screen's size (WIDTHxHEIGHTxDEPTH), for windows larger than the
# default one.
exec xvfb-run -a -s "-screen 0 ${VOREL_SCREEN:-1920x1200x24}" sh -c '
    openbox >/dev/null 2>&1 &
    for i in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    exec "$@"' sh "$@"
