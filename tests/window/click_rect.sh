# Sourced by the X client scripts: click PATH presses the control at a node path once the
# game's script has printed its rectangle (`print rect PATH`) to $out/stdout.txt.
# Needs $out (the run's folder) and $wid (the game's window); windows are 720 pixels high.
click() {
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
