#!/usr/bin/env bash
# Runs the demo scene in a real X window and clicks it like a player:
#   click_demo.sh RIDGEBACK OUTDIR      (run under xvfb-run)
# The game's own script prints the texts the click and the escape key changed.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out/data"
cat > "$out/script.txt" <<'SCRIPT'
at 7 print text /Canvas/Panel/Status
at 7 print text /Canvas/Panel/Title
at 7 print selected
at 7.1 quit
SCRIPT
"$bin" --scene scenes/demo.json --window 1280x720 --data-dir "$out/data" --script "$out/script.txt" \
  --screenshot "$out/shot.png" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)
sleep 1.5
# The PRESS button's centre: canvas (230, 875) of 1920x1080, scaled by 2/3, from the top.
xdotool mousemove --window "$wid" 153 137
sleep 0.2
xdotool click 1
sleep 0.5
xdotool windowfocus --sync "$wid" || true
xdotool key Escape
wait "$pid"
