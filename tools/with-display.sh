#!/usr/bin/env bash
# Runs a program with an X display: the current one when it answers, else a virtual one with a
# window manager (JUCE's windows die with BadAtom on a bare X server, whose window-manager atoms
# nobody created).
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

exec xvfb-run -a -s "-screen 0 1920x1200x24" sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$@"' sh "$@"
