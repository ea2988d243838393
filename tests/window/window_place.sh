#!/usr/bin/env bash
# The window as the player leaves it, under Xvfb: an X client resizes and moves the game's
# window, then switches it to full screen with F11; the game quits on its own after a few
# seconds and writes window.json in the config folder ($XDG_CONFIG_HOME/ridgeback).
#   window_place.sh RIDGEBACK OUTDIR
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out/data"
XDG_CONFIG_HOME="$out/config" "$bin" --data-dir "$out/data" --seconds 4 >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)
sleep 0.5
xdotool windowsize --sync "$wid" 900 560
xdotool windowmove --sync "$wid" 40 30
sleep 0.5
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" F11
wait "$pid"
