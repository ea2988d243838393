#!/usr/bin/env bash
# Shows the bottom-right banner and an interstitial in a real X window, then clicks the
# interstitial's close button like a player:   click_ads.sh RIDGEBACK CONTENT OUTDIR
# (run under xvfb-run). The game's script takes the screenshots and prints the rect of
# the close button once it is up; this script clicks its centre after the second shot.
set -euo pipefail
bin=$1
content=$2
out=$3
mkdir -p "$out/data"
cat > "$out/script.txt" <<SCRIPT
at 1 press /Canvas/Large
at 2 screenshot $out/banner.png
at 2.5 press /Canvas/Interstitial
at 5 print ads
at 5 print rect /AdsOverlay/FullScreen/Close
at 5.5 screenshot $out/interstitial.png
at 10 print ads
at 10.1 quit
SCRIPT
"$bin" --content "$content" --window 1280x720 --data-dir "$out/data" --script "$out/script.txt" --log-level debug \
  --screenshot "$out/final.png" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)
for _ in $(seq 200); do
  [ -s "$out/interstitial.png" ] && grep -q '"probe":"rect"' "$out/stdout.txt" && break
  sleep 0.05
done
rect=$(grep '"probe":"rect"' "$out/stdout.txt" | head -1)
num() { sed -E "s/.*\"$1\":(-?[0-9.]+).*/\1/" <<<"$rect"; }
# The rect is in drawable pixels from the bottom-left; X counts from the top.
x=$(awk -v x="$(num x)" -v w="$(num w)" 'BEGIN { printf "%d", x + w / 2 }')
y=$(awk -v y="$(num y)" -v h="$(num h)" 'BEGIN { printf "%d", 720 - (y + h / 2) }')
echo "click $x $y" >"$out/click.txt"
xdotool mousemove --window "$wid" "$x" "$y"
sleep 0.2
xdotool click 1
wait "$pid"
