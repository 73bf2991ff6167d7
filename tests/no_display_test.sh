#!/usr/bin/env bash
# Started where no display can be reached, the program says so in a line that names the way
# out, followed by the toolkit's own reasons, and ends with status 2 instead of the
# toolkit's abort; on a Wayland desktop without Qt's Wayland platform it names the package.
# Usage: no_display_test.sh PROGRAM
set -uo pipefail
program=$1
failed=0
passed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The program where Qt finds no plugins at all: a qt.conf beside it points elsewhere.
cp "$program" "$scratch/"
printf '[Paths]\nPlugins=%s/none\n' "$scratch" >"$scratch/qt.conf"
bare="$scratch/$(basename "$program")"

check() { # check NAME PROGRAM REASON HINT ENV-ARGS...: REASON among the indented lines
  local name=$1 run=$2 reason=$3 hint=$4 out status first hinted=no
  shift 4
  out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$scratch" "$@" \
    timeout 20 "$run" 2>&1 >/dev/null)
  status=$?
  first=$(printf '%s\n' "$out" | head -n 1)
  printf '%s\n' "$out" | grep -q qt6-wayland && hinted=yes
  if [ "$status" -eq 2 ] && [[ $first == *"cannot reach a display"*xvfb-run* ]] &&
     printf '%s\n' "$out" | grep -q "^  .*$reason" && [ "$hinted" = "$hint" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: status $status:" >&2
    printf '%s\n' "$out" | sed 's/^/  | /' >&2
  fi
}
# An X display number that no server listens on: one past every socket in use.
free=$(( $(ls /tmp/.X11-unix 2>/dev/null | tr -dc '0-9\n' | sort -n | tail -n 1) + 1 ))
check "no display set" "$program" "xcb" no
check "a display nobody serves" "$program" "xcb" no DISPLAY=":$free"
check "the X11 platform named, no display" "$program" "xcb" no QT_QPA_PLATFORM=xcb
check "a Wayland display nobody serves" "$program" "wl_display" no \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nobody
check "a Wayland desktop, Qt's Wayland platform missing" "$bare" 'plugin "wayland"' yes \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-0
check "no platform at all" "$bare" 'plugin "xcb"' no
echo "no_display: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
