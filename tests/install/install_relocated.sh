#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere and plays level 1
# from there with the route driver (no --content: the program finds its content beside
# itself). Then, with the content taken away, the program must name every folder it tried.
#   install_relocated.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/first" >"$tmp/install.txt"
for f in bin/ridgeback share/ridgeback/content/scenes/build.json \
         share/applications/example.ridgeback.Ridgeback.desktop \
         share/metainfo/example.ridgeback.Ridgeback.metainfo.xml \
         share/icons/hicolor/256x256/apps/ridgeback.png; do
  [ -e "$tmp/first/$f" ] || { echo "not installed: $f"; exit 1; }
done
mv "$tmp/first" "$tmp/moved"

cat >"$tmp/s.txt" <<SCRIPT
at 0.5 print scene
at 1 wait active /Canvas/level_complete 120
at 1 print gameplay
at 1.1 quit
SCRIPT
(cd "$tmp" && "$tmp/moved/bin/ridgeback" --headless --level 1 --autodrive --data-dir "$tmp/data" \
   --script "$tmp/s.txt" >"$tmp/out.txt" 2>"$tmp/err.txt") || { echo "the moved install failed"; cat "$tmp/err.txt"; exit 1; }
grep -q '"probe":"scene","position":2' "$tmp/out.txt" || { echo "no gameplay scene"; cat "$tmp/out.txt" "$tmp/err.txt"; exit 1; }
grep -q '"panel":"win"' "$tmp/out.txt" || { echo "level 1 not won"; cat "$tmp/out.txt" "$tmp/err.txt"; exit 1; }

mv "$tmp/moved/share/ridgeback/content" "$tmp/elsewhere"
rc=0
"$tmp/moved/bin/ridgeback" --headless --data-dir "$tmp/data" --frames 5 >"$tmp/out2.txt" 2>"$tmp/err2.txt" || rc=$?
[ "$rc" -eq 2 ] || { echo "expected exit 2 without content, got $rc"; cat "$tmp/err2.txt"; exit 1; }
for dir in "$tmp/moved/share/ridgeback/content" "$tmp/moved/bin/content"; do
  grep -qxF "  $dir" "$tmp/err2.txt" || { echo "the error does not name $dir"; cat "$tmp/err2.txt"; exit 1; }
done
grep -q -- "--content" "$tmp/err2.txt" || { echo "the error does not suggest --content"; exit 1; }
# With --content it plays again from the folder named.
"$tmp/moved/bin/ridgeback" --headless --content "$tmp/elsewhere" --data-dir "$tmp/data" --frames 5 \
  || { echo "--content was not used"; exit 1; }
echo "installed, moved and played from $tmp/moved"
