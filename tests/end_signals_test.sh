#!/usr/bin/env bash
# The program itself, sent SIGTERM, SIGHUP or SIGINT while its first box waits: it ends at
# once without asking (it handles the signal between two things it does, and must not wait
# for another), with the signal's exit status, and leaves nothing behind.
# Usage: end_signals_test.sh PROGRAM
set -uo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failed=0
passed=0
for signal in TERM HUP INT; do
  XDG_DATA_HOME=$home QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
  pid=$!
  # Up once its first window (the credits box) waits for an answer: it sleeps in poll.
  for _ in $(seq 100); do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    [ "$state" = S ] && grep -q poll "/proc/$pid/wchan" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.3
  kill -s "$signal" "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  expected=$((128 + $(kill -l "$signal")))
  if [ "$status" -eq "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: SIG$signal: status $status, not $expected" >&2
  fi
done
left=$(find "$home" -type f | head -3)
if [ -n "$left" ]; then
  failed=$((failed + 1))
  echo "FAIL: files left: $left" >&2
fi
echo "end_signals: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
