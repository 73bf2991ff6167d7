#!/usr/bin/env bash
# Faults injected into the real system calls of the storage folder's operations (strace
# -e inject): each must end as promised, and say what happened.
# Usage: edge_faults_test.sh STORAGE_CALL_PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/drive_c
storage="$drive/Program Files/Orvak HTML editor"
page="$storage/Orvakeditorpage.html"
mkdir -p "$storage"
failed=0 checks=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
pass() { checks=$((checks + 1)); }
save() { "$program" "$drive" save "$1"; }
fresh() { rm -rf "$storage" && mkdir -p "$storage" && save "old page" || fail "setting up for $*"; }
says() { grep -qF -- "$2" "$work/err" || fail "$1: the box does not say \"$2\": $(cat "$work/err")"; }
page_is() { [ "$(cat "$page")" = "$2"$'\r' ] || fail "$1: the page is \"$(cat "$page")\""; }
# Runs storage_call under strace with the injection; stderr kept in $work/err.
inject() { strace -f -qq -o /dev/null -e inject="$1" "$program" "$drive" "${@:2}" 2>"$work/err"; }

# The n-th call of a kind that touches the storage folder, in a save over an existing page.
nth_on_storage() {
  fresh "$1"
  strace -f -qq -y -e trace="$1" -o "$work/log" "$program" "$drive" save "x" >/dev/null 2>&1
  awk -v call="$1" '$2 ~ "^" call "\\(" { n++; if ($0 ~ /Orvak HTML editor/) { print n; exit } }' \
    "$work/log"
}

# An interrupted call is made again: the save succeeds.
for call in openat flock fdatasync fchmod renameat fsync; do
  when=$(nth_on_storage "$call")
  [ -n "$when" ] || { fail "no $call on the storage folder"; continue; }
  fresh "$call"
  inject "$call:error=EINTR:when=$when" save "new page" || fail "EINTR at $call: $(cat "$work/err")"
  page_is "EINTR at $call" "new page"
  pass
done

# A file system without permission bits: every save works.
for error in ENOSYS EPERM EOPNOTSUPP; do
  fresh "fchmod $error"
  inject "fchmod:error=$error" save "new page" || fail "fchmod $error: $(cat "$work/err")"
  page_is "fchmod $error" "new page"
  pass
done

# Flushing the folder fails after the rename: the page is the new one, and the box says so.
for error in EIO ENOSPC EDQUOT; do
  fresh "fsync $error"
  inject "fsync:error=$error" save "new page" && fail "fsync $error: the save said it succeeded"
  page_is "fsync $error" "new page"
  says "fsync $error" "The page was replaced by the new one"
  grep -qF "Any earlier saved file is unchanged" "$work/err" && fail "fsync $error: says the old page is kept"
  pass
done

# A full quota is told like a full disk, with its advice; the old page stays.
# (Injected into the flush: the message, too, is written with write().)
fresh "EDQUOT"
inject "fdatasync:error=EDQUOT" save "new page" && fail "EDQUOT: the save said it succeeded"
page_is "EDQUOT" "old page"
says "EDQUOT" "Make room on the disk"
pass

# Whether the page may be written cannot be asked: the real reason, not "may not be written".
fresh "access EIO"
inject "access,faccessat,faccessat2:error=EIO" save "new page" && fail "access EIO: saved"
says "access EIO" "Input/output error"
grep -qF "may not be written" "$work/err" && fail "access EIO: blamed on the permissions"
page_is "access EIO" "old page"
pass

# Reading the folder fails while emptying it: the real reason, and the page stays.
fresh "getdents64 EIO"
inject "getdents64:error=EIO" empty && fail "getdents64 EIO: emptied"
says "getdents64 EIO" "Input/output error"
[ -f "$page" ] || fail "getdents64 EIO: the page went"
pass

# Two saves of the page at once, the first held between making its temporary and locking
# it, while the second clears leftovers: both succeed and nothing is left over.
fresh "two saves"
when=$(nth_on_storage flock)
fresh "two saves"
strace -f -qq -o /dev/null -e inject="flock:delay_enter=1500000:when=$when" \
  "$program" "$drive" save "first" 2>"$work/err" &
first=$!
sleep 0.5
save "second" || fail "two saves: the second failed"
wait "$first" || fail "two saves: the first failed: $(cat "$work/err")"
page_is "two saves" "first"
left=$(ls -A "$storage")
[ "$left" = "Orvakeditorpage.html" ] || fail "two saves: the folder holds: $left"
pass

echo "edge_faults: $checks cases, $failed failed"
[ "$failed" -eq 0 ]
