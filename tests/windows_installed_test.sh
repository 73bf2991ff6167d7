#!/usr/bin/env bash
# The Windows program as installed (cmake --install), started under Wine on an X display with
# Qt's own windows platform and nothing on its PATH but the installed folder: its first box
# shows, is answered, and the main window follows. A screenshot of the main window is left
# in SCREENSHOT.
# Usage (inside xvfb-run): windows_installed_test.sh INSTALLED.exe SCREENSHOT
set -uo pipefail
program=$1
screenshot=$2
: "${WINEPREFIX:?needs the Wine prefix of tools/test-windows}"
export WINEDEBUG=-all
unset WINEPATH

env -u WINEPATH /usr/lib/wine/wine64 "$program" -platform windows >/dev/null 2>&1 &
wine=$!
finish() {
  exec 2>/dev/null # not the shell's word on the killed job
  /usr/lib/wine/wineserver -k 2>/dev/null
  wait "$wine" 2>/dev/null
}
trap finish EXIT

wait_for() { # wait_for TITLE: the id of a window with exactly that title, within 60 s
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$wine" 2>/dev/null || { echo "the program ended" >&2; return 1; }
    sleep 0.1
  done
  echo "no window \"$1\" within 60 s" >&2
  return 1
}

credits=$(wait_for creation) || { echo "FAIL: the first box did not show"; exit 1; }
# Return for the box: focused first (no window manager runs to activate it), and pressed
# again while the box is still there, since a key sent before Wine gives it the focus is lost.
main=""
for _ in $(seq 12); do
  if xdotool getwindowname "$credits" >/dev/null 2>&1; then
    xdotool windowfocus --sync "$credits" 2>/dev/null
    xdotool key Return 2>/dev/null
  fi
  for _ in $(seq 50); do
    main=$(xdotool search --name '^HTML editor by Kestlow 1[.]2$' 2>/dev/null | head -n 1)
    [ -n "$main" ] && break 2
    kill -0 "$wine" 2>/dev/null || { echo "FAIL: the program ended"; exit 1; }
    sleep 0.1
  done
done
[ -n "$main" ] || { echo "FAIL: the main window did not show within 60 s of the first box"; exit 1; }
sleep 1
import -window "$main" "$screenshot" 2>/dev/null || import -window root "$screenshot"
echo "windows_installed: the installed program shows its first box and its main window"
