#!/usr/bin/env bash
# The share button in a real X window, clicked by an X client like a player: the free
# coins panel, the share button, then "Cancel" on the share sheet that comes up.
# Run under xvfb-run:   share_clicks.sh RIDGEBACK OUTDIR
# The game's script prints where each control sits just before it is clicked; this
# script waits for that line and clicks the control's centre.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out/data"
cat > "$out/script.txt" <<SCRIPT
at 16 print store cash
at 16.1 print rect /Canvas/menu_panel/MoreCoinsButton
at 18 print rect /Canvas/moreCoins/ShareButton
at 20 screenshot $out/sheet.png
at 20 print share
at 20.1 print rect /ShareSheet/Sheet/CancelButton
at 22.5 print share
at 22.5 print store cash
at 22.5 print store share
at 22.5 print text /Canvas/CoinBar/coinText
at 22.5 print active /Canvas/moreCoins/ShareButton/ShareCoin
at 22.6 quit
SCRIPT
"$bin" --window 1280x720 --data-dir "$out/data" --script "$out/script.txt" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)

. "$(dirname "${BASH_SOURCE[0]}")/../click_rect.sh"

click /Canvas/menu_panel/MoreCoinsButton
click /Canvas/moreCoins/ShareButton
click /ShareSheet/Sheet/CancelButton
wait "$pid"
