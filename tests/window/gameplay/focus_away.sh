#!/usr/bin/env bash
# Level 1 in a real X window that loses its focus to the root window and gets it back,
# as when the player switches to another program. The pause's interstitial holds the game
# until it is closed; the pause panel follows. Run under xvfb-run:
#   focus_away.sh RIDGEBACK ADS_FILE OUTDIR
set -euo pipefail
bin=$1
ads=$2
out=$3
mkdir -p "$out/data"
cat > "$out/script.txt" <<SCRIPT
at 3 print gameplay
at 3 print audio
at 3.1 wait active /AdsOverlay/FullScreen/Close 30
at 3.2 print audio
at 3.2 ad close
at 3.3 wait active /Canvas/level_pause 30
at 3.4 print gameplay
at 6 print gameplay
at 6 print audio
at 6.1 quit
SCRIPT
"$bin" --level 1 --window 1280x720 --ads "$ads" --data-dir "$out/data" --script "$out/script.txt" \
  >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ridgeback$' | head -1)
root=$(xwininfo -root | awk '/Window id:/ {print $4}')

# Waits until the game's output holds N lines matching the text.
lines() {
  for _ in $(seq 1 600); do
    [ "$(grep -cF "$1" "$out/stdout.txt" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "never saw $2 lines of $1" >&2
  return 1
}

xdotool windowfocus --sync "$wid"
lines '"probe":"audio"' 1
xdotool windowfocus "$root"
echo "focus to the root window" >>"$out/clicks.txt"
lines '"probe":"audio"' 2
xdotool windowfocus "$wid"
echo "focus back to the game" >>"$out/clicks.txt"
wait "$pid"
