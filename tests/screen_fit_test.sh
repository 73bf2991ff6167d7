#!/usr/bin/env bash
# The main window on a 1920 x 1080 screen at the desktop's scale (set as Plasma sets it on
# X11, QT_SCREEN_SCALE_FACTORS): it keeps its size where it fits with a title bar, and is
# drawn smaller where it would not (175 %, 200 %), wholly on the screen; a program it starts
# (the browser, through xdg-open) gets the desktop's scale, not the smaller one. And on
# Wayland at 200 %.
# Usage: screen_fit_test.sh PROGRAM
set -uo pipefail
program=$1
scratch=$(mktemp -d)
xvfb=""
app=""
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
export WESTON_SCALE=2
failed=0
passed=0
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
# The opener the program finds first: it writes down the scale it was started with.
mkdir "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<'OPENER'
#!/bin/sh
echo "QT_SCALE_FACTOR=${QT_SCALE_FACTOR-unset}" >"$OPENED"
OPENER
chmod +x "$scratch/bin/xdg-open"

# The window's client area, as the X server has it: "x y width height".
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '
    /^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print x, y, w, h}'
}

# A desktop's title bar and borders, which Xvfb draws none of.
frame=40
for scale in 1 1.5 1.75 2; do
  opened="$scratch/opened-$scale"
  env -u QT_SCALE_FACTOR QT_QPA_PLATFORM=xcb QT_SCREEN_SCALE_FACTORS="$scale" \
    XDG_DATA_HOME="$scratch/data" PATH="$scratch/bin:$PATH" OPENED="$opened" "$program" &
  app=$!
  credits=$(timeout 20 xdotool search --sync --name '^creation$' | head -n 1)
  [ -n "$credits" ] && xdotool key Return # the box has the focus
  main=$(timeout 20 xdotool search --sync --onlyvisible --name 'HTML editor by Kestlow' | head -n 1)
  sleep 0.5
  read -r x y w h < <(geometry "$main")
  natural=$(awk -v s="$scale" 'BEGIN {printf "%d %d", 830 * s + 0.5, 621 * s + 0.5}')
  if [ $((h + frame)) -gt 1080 ] || [ $((w + 8)) -gt 1920 ] || [ "$x" -lt 0 ] || [ "$y" -lt 0 ] ||
     [ $((x + w)) -gt 1920 ] || [ $((y + h)) -gt 1080 ]; then
    fail "at $scale the window ($w x $h at $x,$y) is not wholly on the screen"
  elif awk -v s="$scale" 'BEGIN {exit !(621 * s + 40 <= 1080)}' &&
       [ "$w $h" != "$natural" ]; then
    fail "at $scale the window fits as it is, yet is $w x $h, not $natural"
  else
    passed=$((passed + 1))
  fi
  # "Official Web Site" (384, 600, 89 x 17 in the layout): clicked where the window shows it.
  xdotool mousemove --sync $((x + (384 + 44) * w / 830)) $((y + (600 + 8) * h / 621)) click 1
  for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.1; done
  if [ "$(cat "$opened" 2>/dev/null)" = "QT_SCALE_FACTOR=unset" ]; then
    passed=$((passed + 1))
  else
    fail "at $scale the browser was started with $(cat "$opened" 2>/dev/null || echo nothing)"
  fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
done
kill "$xvfb" 2>/dev/null
xvfb=""

# On Wayland at 200 % (sway, which tells the screen's logical size as GNOME and Plasma do):
# the program starts itself again drawn smaller.
factor=$(WAYLAND_COMPOSITOR=sway bash "$(dirname "$0")/wayland_session.sh" bash -c '
  XDG_DATA_HOME="$2/data" "$1" 2>/dev/null & started=$!
  sleep 3
  tr "\0" "\n" </proc/$started/environ | sed -n "s/^QT_SCALE_FACTOR=//p"
  kill "$started"' fit "$program" "$scratch" 2>/dev/null)
if awk -v f="$factor" 'BEGIN {exit !(f > 0.5 && f < 1)}'; then
  passed=$((passed + 1))
else
  fail "on Wayland at 200 % the program was not drawn smaller (factor '${factor}')"
fi
echo "screen_fit: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
