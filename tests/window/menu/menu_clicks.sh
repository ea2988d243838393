#!/usr/bin/env bash
# The menu in a real X window, clicked by an X client like a player: main panel, garage,
# mode choice, level 1, past the interstitial. Run under xvfb-run:   menu_clicks.sh RIDGEBACK OUTDIR
# The game's script prints where each control sits just before it is clicked; this
# script waits for that line and clicks the control's centre.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out/data"
G=/Canvas/garage_panel/BaseView
cat > "$out/script.txt" <<SCRIPT
at 16 screenshot $out/main.png
at 16.1 print rect /Canvas/menu_panel/PlayButton
at 18 screenshot $out/garage.png
at 18.1 print showroom
at 18.1 print rect $G/vehicle_unlock_Panel/SelectButton
at 19.5 print rect /Canvas/mode_panel/LevelModeButton
at 21 screenshot $out/levels.png
at 21.1 print rect /Canvas/levelSelection_panel/Scroll/level_panel/0
at 22 wait active /AdsOverlay/FullScreen/Close 15
at 22 print rect /AdsOverlay/FullScreen/Close
at 26 print scene
at 26 print store default_vehicle
at 26.1 quit
SCRIPT
"$bin" --window 1280x720 --data-dir "$out/data" --script "$out/script.txt" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)

. "$(dirname "${BASH_SOURCE[0]}")/../click_rect.sh"

click /Canvas/menu_panel/PlayButton
click $G/vehicle_unlock_Panel/SelectButton
click /Canvas/mode_panel/LevelModeButton
click /Canvas/levelSelection_panel/Scroll/level_panel/0
# The level choice's interstitial holds the game until the player closes it.
click /AdsOverlay/FullScreen/Close
wait "$pid"
