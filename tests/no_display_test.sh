#!/usr/bin/env bash
# Started where no display can be reached, the program says so in one line that names the
# way out, and ends with status 2 instead of the toolkit's abort.
# Usage: no_display_test.sh PROGRAM
set -uo pipefail
program=$1
failed=0
passed=0
check() { # check NAME ENV-ARGS...
  local name=$1 out status lines
  shift
  out=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$@" timeout 20 "$program" 2>&1 >/dev/null)
  status=$?
  lines=$(printf '%s\n' "$out" | grep -c .)
  if [ "$status" -eq 2 ] && [ "$lines" -eq 1 ] && [[ $out == *xvfb-run* ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: status $status, $lines lines:" >&2
    printf '%s\n' "$out" | sed 's/^/  | /' >&2
  fi
}
# An X display number that no server listens on: one past every socket in use.
free=$(( $(ls /tmp/.X11-unix 2>/dev/null | tr -dc '0-9\n' | sort -n | tail -n 1) + 1 ))
check "no display set"
check "a display nobody serves" DISPLAY=":$free"
check "the X11 platform named, no display" QT_QPA_PLATFORM=xcb
echo "no_display: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
