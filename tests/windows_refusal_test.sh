#!/usr/bin/env bash
# Windows lets only an administrator create or change folders in Program Files. Wine enforces
# no such rule, and run as root it meets no permissions at all; run as a Linux user without
# privileges, with a "Program Files" that user may not write, it refuses as Windows refuses a
# standard user. The real platform (storage_call) creates the storage folder and saves into
# it, and the error box must say who may do that and what to do.
# Usage: windows_refusal_test.sh WINE_RUN QT_PREFIX storage_call.exe
set -uo pipefail
wine_run=$1
qt=$2
program=$3
: "${WINEPREFIX:?needs the Wine prefix of tools/test-windows}"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: run as root, to switch to a user without privileges"
  exit 0
fi
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# That user's own Wine prefix (Wine runs only in a prefix its user owns), made once.
user=65534
prefix=$WINEPREFIX.unprivileged
as_user() {
  setpriv --reuid=$user --regid=$user --clear-groups \
    env HOME=/tmp WINEPREFIX="$prefix" WINEDEBUG=-all "$@"
}
if [ ! -f "$prefix/.made" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  chown "$user:$user" "$prefix"
  as_user /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  as_user /usr/lib/wine/wineserver -w
  touch "$prefix/.made"
fi

# What that user runs, copied where that user may read it (the build may lie in root's own
# home); and the drive, whose "Program Files" belongs to root as to the administrators on
# Windows.
copy=$(mktemp -d)
drive=$(mktemp -d)
trap 'as_user /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$copy" "$drive"' EXIT
mkdir -p "$copy/qt/bin"
cp "$wine_run" "$program" "$copy/"
cp "$qt"/bin/*.dll "$copy/qt/bin/"
chmod -R a+rX "$copy"
chmod 755 "$drive"
mkdir "$drive/Program Files"
cd /tmp
storage="$drive/Program Files/Orvak HTML editor"
call() {
  as_user "$copy/$(basename "$wine_run")" --plain "$copy/qt" "$copy/$(basename "$program")" \
    "Z:${drive//\//\\}" "$@" 2>&1
}
administrators="Windows lets only an administrator create or change folders in Program Files."
# The box for CALL says HEADLINE and the advice, with no doubled full stop.
refused() {
  local what=$1 headline=$2 said status
  said=$(call "${@:3}")
  status=$?
  echo "--- $what: exit $status"
  echo "$said"
  [ "$status" -eq 1 ] || fail "$what: not refused"
  grep -qF "$headline" <<<"$said" || fail "$what: no \"$headline\""
  grep -qF "$administrators" <<<"$said" || fail "$what: no word of administrators"
  grep -qF '"Run as administrator"' <<<"$said" || fail "$what: no way out"
  grep -q '\.\.$' <<<"$said" && fail "$what: a doubled full stop"
}

refused "create storage folder" "The folder could not be created." make
[ ! -e "$storage" ] || fail "the storage folder was made"

# Made by an administrator, as Windows makes it (Wine keeps no Users group rights to give).
mkdir "$storage"
refused "save" "The file could not be saved." save "<p>"
[ ! -e "$storage/Orvakeditorpage.html" ] || fail "the page was written"

# Emptying it: Wine reports the refused delete as done; the file is still there, and the box
# must say so rather than report success.
printf 'my page\r\n' >"$storage/Orvakeditorpage.html"
said=$(call empty)
status=$?
echo "--- empty folder: exit $status"
echo "$said"
[ "$status" -eq 1 ] || fail "empty folder: not refused"
grep -qF "The files could not be deleted." <<<"$said" || fail "empty folder: no headline"
[ "$(cat "$storage/Orvakeditorpage.html" 2>/dev/null)" = $'my page\r' ] ||
  fail "empty folder: the page changed"
rm -f "$storage/Orvakeditorpage.html"

# Where the user may write, the same call saves: the refusal came from the rights alone.
chmod 777 "$storage"
said=$(call save "<p>") || fail "a save the user may make failed: $said"
[ "$(cat "$storage/Orvakeditorpage.html" 2>/dev/null)" = $'<p>\r' ] || fail "the page is not as saved"

[ "$failed" -eq 0 ] && echo "the refusals tell who may and what to do"
exit $((failed > 0))
