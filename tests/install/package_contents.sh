#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks what dpkg-deb lists.
#   package_contents.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.txt" 2>&1) \
  || { cat "$tmp/cpack.txt"; exit 1; }
deb=$(ls "$tmp"/ridgeback_*.deb)
dpkg-deb -c "$deb" >"$tmp/list.txt"
for f in ./usr/bin/ridgeback ./usr/share/ridgeback/content/scenes/build.json \
         ./usr/share/ridgeback/content/shaders/ \
         ./usr/share/applications/example.ridgeback.Ridgeback.desktop \
         ./usr/share/metainfo/example.ridgeback.Ridgeback.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/ridgeback.png \
         ./usr/share/icons/hicolor/48x48/apps/ridgeback.png; do
  grep -qE " $f\$" "$tmp/list.txt" || { echo "the package lacks $f"; cat "$tmp/list.txt"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || { echo "no library dependencies recorded"; dpkg-deb -I "$deb"; exit 1; }
echo "$(basename "$deb"): $(wc -l <"$tmp/list.txt") entries"
