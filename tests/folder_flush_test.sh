#!/usr/bin/env bash
# Watches real saves with strace: every time a saved file gets its final name in the storage
# folder (a link or a rename), the folder is flushed to the disk before anything else is
# saved, so that a power cut cannot take the finished save back.
# Usage: folder_flush_test.sh SAVING_TEST_PROGRAM
set -uo pipefail
program=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! strace -f -y -qq -e trace=rename,renameat,renameat2,linkat,fsync,fdatasync -o "$log" \
    "$program" saveReplacesAndLeavesTheOtherFileAlone >/dev/null 2>&1; then
  echo "FAIL: the saves under strace did not pass" >&2
  exit 1
fi
awk '
  # A file that takes its final name in the storage folder: the second name of a successful
  # link or rename (a path, or a name in a folder given by its descriptor), not a temporary
  # name (".<name>.orvak-save-" and six characters).
  /(linkat|rename|renameat2?)\(/ && / = 0$/ && /Orvak HTML editor/ {
    n = split($0, quoted, "\"")
    target = quoted[n - 1]
    if (target ~ /(^|\/)Orvakeditorpage[^\/]*$/ && target !~ /\.orvak-save-[A-Za-z0-9]+$/) {
      if (pending) { print "FAIL: not flushed after " pending; failed = 1 }
      pending = target; named++
    }
  }
  /fsync\([0-9]+<[^>]*\/Orvak HTML editor>\) = 0/ { if (pending) flushed++; pending = "" }
  END {
    if (pending) { print "FAIL: not flushed after " pending; failed = 1 }
    if (named < 3) { print "FAIL: only " named " saves seen"; failed = 1 }
    printf "folder_flush: %d passed, %d failed\n", failed ? 0 : 1, failed ? 1 : 0
    exit failed
  }' "$log"
