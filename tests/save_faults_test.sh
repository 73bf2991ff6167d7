#!/usr/bin/env bash
# Kills a save with SIGKILL (as a crash or a power cut ends it) at each system call it makes
# on the storage folder, one run for each: the page is then the old one or the new one, byte
# for byte, and once the next save is done nothing but the page is in the folder.
# Usage: save_faults_test.sh STORAGE_CALL_PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/drive_c
storage="$drive/Program Files/Orvak HTML editor"
page="$storage/Orvakeditorpage.html"
mkdir -p "$storage"
calls=openat,getdents64,flock,newfstatat,fstat,unlinkat,write,fdatasync,fchmod,close,rename,renameat,renameat2,fsync
failed=0 runs=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

printf 'old page\r\n' >"$work/old"
printf 'new page\r\n' >"$work/new"
"$program" "$drive" save "old page" || { echo "FAIL: the first save"; exit 1; }
# The calls of each kind that touch the storage folder, by their number among that kind.
strace -f -qq -y -e trace="$calls" -o "$work/log" "$program" "$drive" save "new page" ||
  { echo "FAIL: the save under strace"; exit 1; }
targets=$(awk '
  match($0, /^[0-9]+ +[a-z0-9_]+\(/) {
    name = $2; sub(/\(.*/, "", name)
    seen[name]++
    if ($0 ~ /Orvak HTML editor/) print name ":" seen[name]
  }' "$work/log")
[ -n "$targets" ] || { echo "FAIL: no call on the storage folder seen"; exit 1; }

for target in $targets; do
  call=${target%%:*} when=${target#*:}
  "$program" "$drive" save "old page" || fail "restoring the old page before $target"
  { (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=SIGKILL:when=$when" \
    "$program" "$drive" save "new page" >/dev/null 2>&1); } 2>/dev/null
  runs=$((runs + 1))
  if ! cmp -s "$page" "$work/old" && ! cmp -s "$page" "$work/new"; then
    fail "killed at $target: the page is neither the old nor the new one: $(od -c "$page" | head -3)"
  fi
  "$program" "$drive" save "after" || fail "the save after the kill at $target"
  left=$(ls -A "$storage")
  [ "$left" = "Orvakeditorpage.html" ] || fail "killed at $target, then saved: the folder holds: $left"
done
echo "save_faults: $runs kills at $(echo "$targets" | wc -l) calls, $failed failed"
[ "$failed" -eq 0 ]
