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

click() {  # click PATH: once the game has printed the control's rectangle
  local line=""
  for _ in $(seq 1 300); do
    line=$(grep -F "\"probe\":\"rect\",\"path\":\"$1\"" "$out/stdout.txt" || true)
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || { echo "no rect for $1" >&2; return 1; }
  num() { sed -E "s/.*\"$1\":(-?[0-9.e+-]+).*/\1/" <<<"$line"; }
  local x y w h
  x=$(num x); y=$(num y); w=$(num w); h=$(num h)
  # Rectangles count from the bottom-left; X from the top-left.
  local cx cy
  cx=$(awk -v x="$x" -v w="$w" 'BEGIN{printf "%d", x + w / 2}')
  cy=$(awk -v y="$y" -v h="$h" 'BEGIN{printf "%d", 720 - (y + h / 2)}')
  xdotool mousemove --window "$wid" "$cx" "$cy"
  sleep 0.15
  xdotool click 1
  echo "clicked $1 at $cx,$cy" >>"$out/clicks.txt"
}

click /Canvas/menu_panel/MoreCoinsButton
click /Canvas/moreCoins/ShareButton
click /ShareSheet/Sheet/CancelButton
wait "$pid"
