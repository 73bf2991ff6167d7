#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, checks its dependencies and files,
# validates its desktop entry and AppStream file, then unpacks it into a scratch root and
# starts the program from there under Xvfb until its credits box is on the screen, and on
# Wayland (weston).
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
id=example.kestlow.OrvakHtmlEditor
scratch=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation; do
  [[ $depends == *"$need"* ]] || fail "Depends lacks $need: $depends"
done
# Debian's own checks: licence, changelog, manual page, description, file rights.
lintian --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2) ||
  fail "lintian finds fault with the package"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == *qt6-wayland* ]] || fail "Recommends lacks qt6-wayland: $recommends"

root="$scratch/root"
dpkg -x "$deb" "$root"
expected=(
  usr/bin/orvak-html-editor
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/doc/orvak-html-editor/copyright
  usr/share/doc/orvak-html-editor/changelog.gz
  usr/share/man/man1/orvak-html-editor.1.gz
)
for size in 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${expected[@]}"; do [ -e "$root/$file" ] || fail "missing $file"; done
# A PNG's width and height are big-endian words at bytes 16 and 20.
for size in 32 48 64 128 256; do
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$w x $h" = "$size x $size" ] || fail "icon ${size} is $w x $h"
done
grep -q '^Exec=orvak-html-editor$' "$root/usr/share/applications/$id.desktop" || fail "Exec takes arguments"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null

# Start the unpacked program on a display of its own; its credits box must come up.
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb "$root/usr/bin/orvak-html-editor" &
app=$!
if ! DISPLAY=$display timeout 20 xdotool search --sync --name '^creation$' >/dev/null; then
  fail "the installed program showed no credits box"
fi
kill -0 "$app" || fail "the installed program ended"

# And natively on a Wayland desktop (weston, no X server): still running once started.
here=$(dirname "$0")
bash "$here/wayland_session.sh" bash -c '
  XDG_DATA_HOME="$2/data" "$1" 2>"$2/wayland.log" & started=$!
  sleep 3
  kill -0 "$started" && kill "$started"' wayland "$root/usr/bin/orvak-html-editor" "$scratch" ||
  fail "the installed program did not run on Wayland: $(cat "$scratch/wayland.log")"
echo "package: 1 passed, 0 failed"
