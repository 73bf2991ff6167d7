#!/usr/bin/env bash
# The Windows setup under Wine, silent (/S) as an administrator runs it: the program lands in
# Program Files\Kestlow\Orvak HTML editor with a Start-menu shortcut and an uninstaller
# registered with Windows, and starts to its main window; neither runs over the open program;
# a copy installed before is uninstalled first; the uninstaller removes what was installed,
# and leaves the storage folder and its page alone, and a file of the user's in the
# program's folder. Folders it may not use are refused. The zip holds the same program
# folder.
# Usage (inside xvfb-run): windows_setup_test.sh BUILD_FOLDER
set -uo pipefail
build=$1
: "${WINEPREFIX:?needs the Wine prefix of tools/test-windows}"
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

setups=("$build"/*setup*.exe)
[ "${#setups[@]}" -eq 1 ] && [ -f "${setups[0]}" ] || { echo "FAIL: not one setup: ${setups[*]}"; exit 1; }
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Kestlow/Orvak HTML editor"
storage="$drive/Program Files/Orvak HTML editor"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestlow Orvak HTML editor'
shortcut() { find "$drive" -name "Orvak HTML editor.lnk" 2>/dev/null | head -n 1; }
# Runs a Windows program and waits until Wine has nothing left running (an uninstaller hands
# over to a copy of itself); the program's status in $status, what it and Wine printed in
# $said (shown with a status that was not expected).
output=$(mktemp)
trap 'rm -f "$output"' EXIT
run() {
  "$@" >"$output" 2>&1
  status=$?
  /usr/lib/wine/wineserver -w
  said=$(tr -d '\r' <"$output")
}
# The same for a setup that is to refuse and write nothing, run again once when it ended with
# a status NSIS does not give a silent setup (neither 0 nor 2): one run in a fresh root ended
# with 1 and printed nothing, which no run since has shown. The note says so in the log.
run_refused() {
  run "$@"
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
    echo "NOTE: $* ended with status $status (it said: $said); run again"
    run "$@"
  fi
}
# From a prefix with no copy installed: a run cut short may have left one.
rm -rf "$folder" "$storage" "$drive/Editors" "$drive/Tools" "$(shortcut)"
"$wine" reg delete "$key" /f >/dev/null 2>&1

run "$wine" "${setups[0]}" /S
[ -f "$folder/bin/orvak-html-editor.exe" ] || fail "the program is not in $folder"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -n "$(shortcut)" ] || fail "no Start-menu shortcut"
registered=$("$wine" reg query "$key" /v DisplayName 2>/dev/null)
grep -qF "Orvak HTML editor" <<<"$registered" || fail "no uninstaller registered with Windows"
# What "Apps" shows besides: the web address, and a size near the folder's (in KiB).
"$wine" reg query "$key" /v URLInfoAbout 2>/dev/null | grep -qF "https://www.kestlow.example/" ||
  fail "no web address registered"
size=$(( $("$wine" reg query "$key" /v EstimatedSize 2>/dev/null | grep -o '0x[0-9a-fA-F]*' | head -n 1) ))
installed=$(du -sk "$folder" | cut -f1)
[ "$size" -gt $((installed * 9 / 10)) ] && [ "$size" -lt $((installed * 11 / 10)) ] ||
  fail "the size registered ($size KiB) is not the installed folder's ($installed KiB)"
[ ! -e "$storage" ] || fail "the setup made the storage folder"
# The licences go with the program: every library shipped is named in LICENSES\README.txt
# (as Windows names it, from bin\), and every text that names is there.
notices="$folder/LICENSES/README.txt"
[ -f "$notices" ] || fail "no LICENSES\\README.txt"
while IFS= read -r library; do
  grep -qF "$library" "$notices" 2>/dev/null || fail "LICENSES\\README.txt does not name $library"
done < <(cd "$folder/bin" && find . -name '*.dll' | sed 's|^\./||; s|/|\\|g')
for text in $(grep -oE '[A-Za-z0-9.-]+\.(txt|patch)' "$notices" 2>/dev/null | sort -u); do
  [ -s "$folder/LICENSES/$text" ] || fail "LICENSES\\README.txt names $text, which is not there"
done

bash "$(dirname "$0")/windows_installed_test.sh" "$folder/bin/orvak-html-editor.exe" \
  "$build/screenshot.png" || fail "the installed program did not start to its main window"

# The program open: the setup and the uninstaller ask to close it, and a silent one stops
# (status 2) without changing anything; the uninstaller leaves every file, its
# registration and the shortcut. Asked on the screen, Cancel stops the setup the same way.
exe="$folder/bin/orvak-html-editor.exe"
start_program() {
  local attempt
  for attempt in 1 2; do
    # A Wine server still going down after the last program was killed takes a program
    # started meanwhile with it: it is waited for first.
    /usr/lib/wine/wineserver -w 2>/dev/null
    env -u WINEPATH "$wine" "$exe" -platform windows >/dev/null 2>&1 &
    program=$!
    for _ in $(seq 600); do
      xdotool search --name '^creation$' >/dev/null 2>&1 && return 0
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    # Still running without its first box: no second try.
    kill -0 "$program" 2>/dev/null && break
    [ "$attempt" -eq 1 ] && echo "windows_setup: the program ended before its first box; started again"
  done
  fail "the installed program did not start"
  return 1
}
stop_program() {
  /usr/lib/wine/wineserver -k 2>/dev/null
  wait "$program" 2>/dev/null
}
unchanged() { # unchanged WHAT: the installed copy is as it was
  [ "$(stat -c %Y "$folder/uninstall.exe" 2>/dev/null)" = "$written" ] ||
    fail "$1: the uninstaller was written again or removed"
  [ -f "$exe" ] || fail "$1: the program is gone"
  [ "$(cd "$folder" && find . | sort | md5sum)" = "$listed" ] || fail "$1: the files changed"
  "$wine" reg query "$key" >/dev/null 2>&1 || fail "$1: the registration is gone"
  [ -n "$(shortcut)" ] || fail "$1: the shortcut is gone"
}
written=$(stat -c %Y "$folder/uninstall.exe")
listed=$(cd "$folder" && find . | sort | md5sum)
sleep 1
# (No wineserver -w while the program runs: it would wait for the program too.)
if start_program; then
  "$wine" "${setups[0]}" /S
  status=$?
  [ "$status" -eq 2 ] || fail "a silent setup over the open program ended with status $status"
  unchanged "a setup over the open program"
  # Run for its folder (_?=), the uninstaller is waited for and tells its status. (Through
  # cmd, as below: _?= takes the rest of the command line as it is; from a copy whose path
  # needs no quotes.)
  cp "$folder/uninstall.exe" "$drive/orvak-uninstall.exe"
  "$wine" cmd /c 'C:\orvak-uninstall.exe /S _?=C:\Program Files\Kestlow\Orvak HTML editor'
  status=$?
  [ "$status" -eq 2 ] || fail "a silent uninstaller with the program open ended with status $status"
  unchanged "the uninstaller with the program open"
  rm -f "$drive/orvak-uninstall.exe"
  if kill -0 "$program" 2>/dev/null; then
    "$wine" "${setups[0]}" >/dev/null 2>&1 &
    setup=$!
    # The question, shown (the setup's own windows, not shown yet, bear the same title):
    # focused, as no window manager runs to activate it, then Escape; again while the setup
    # still asks, since a key sent before Wine gave the box the focus is lost. Within 30 s
    # the setup has ended, or it did not take Cancel.
    asked=""
    until=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$until" ]; do
      box=$(xdotool search --onlyvisible --name '^Orvak HTML editor Setup$' 2>/dev/null | head -n 1)
      if [ -n "$box" ]; then
        asked=yes
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key Escape 2>/dev/null
        sleep 0.5
      fi
      kill -0 "$setup" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$asked" ] || fail "the setup did not ask to close the open program"
    if kill -0 "$setup" 2>/dev/null; then
      fail "the setup's question did not take Cancel"
      kill "$setup"
    fi
    wait "$setup"
    status=$?
    [ "$status" -eq 2 ] || fail "Cancel on the setup's question ended it with status $status"
    unchanged "Cancel on the setup's question"
  fi
fi
stop_program

# The same version again, with a file of the user's in the program's folder: the copy there
# is replaced in place and the user's file stays. A setup of an older version than the one
# installed stops, when silent, and changes nothing.
printf 'echo mine\r\n' >"$folder/bin/my-script.cmd"
run "$wine" "${setups[0]}" /S
[ -f "$exe" ] || fail "the program is not there after a second install"
[ "$(cat "$folder/bin/my-script.cmd" 2>/dev/null)" = $'echo mine\r' ] ||
  fail "a second install deleted a file of the user's"
"$wine" reg add "$key" /v DisplayVersion /d 99.0 /f >/dev/null 2>&1
written=$(stat -c %Y "$folder/uninstall.exe")
listed=$(cd "$folder" && find . | sort | md5sum)
sleep 1
run "$wine" "${setups[0]}" /S
[ "$status" -eq 2 ] || fail "a silent downgrade ended with status $status (it said: $said)"
unchanged "a silent downgrade"
version=$(basename "${setups[0]}" | sed -n 's/^orvak-html-editor-\(.*\)-setup\.exe$/\1/p')
"$wine" reg add "$key" /v DisplayVersion /d "$version" /f >/dev/null 2>&1

# Installed into another folder: the copy before is uninstalled first (the user's file
# stays, alone), and the registration and the shortcut are the new copy's.
cp "${setups[0]}" "$drive/orvak-setup.exe"
other="$drive/Editors/Orvak"
run "$wine" cmd /c 'C:\orvak-setup.exe /S /D=C:\Editors\Orvak'
[ -f "$other/bin/orvak-html-editor.exe" ] || fail "the program is not in the other folder"
left=$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/my-script.cmd " ] || fail "the copy before left or took more: $left"
"$wine" reg query "$key" /v InstallLocation 2>/dev/null | grep -qF 'C:\Editors\Orvak' ||
  fail "the registration is not the new copy's"
grep -qF 'Editors' <<<"$(strings -el "$(shortcut)" 2>/dev/null)" ||
  fail "the shortcut does not start the new copy"
rm -rf "$folder"

# Uninstalled, it leaves the storage folder and its page alone.
mkdir -p "$storage"
printf 'my page\r\n' >"$storage/Orvakeditorpage.html"
run "$wine" "$other/uninstall.exe" /S
[ ! -e "$other" ] || fail "the uninstaller left $(ls -A "$other")"
# The folder above goes only when it is the company's: the setup cannot know it made it.
[ -d "$drive/Editors" ] || fail "the uninstaller removed the folder above the program's"
[ -z "$(shortcut)" ] || fail "the uninstaller left the shortcut"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left its registration"
[ "$(cat "$storage/Orvakeditorpage.html" 2>/dev/null)" = $'my page\r' ] ||
  fail "the uninstaller touched the storage folder"
rm -rf "$storage" "$drive/Editors"

# The storage folder, however it is spelled, and any folder inside it, are refused: the
# setup ends with status 2 and puts nothing there. (Through cmd: /D= takes the rest of the
# command line as it is, spaces and all.) A folder beside it with a longer name is not it.
short=$("$wine" cmd /c 'dir /x C:\' 2>/dev/null | tr -d '\r' |
  awk '$6 == "Program" && $7 == "Files" && NF == 7 {print $5}')
[ -n "$short" ] || fail "no short name of Program Files in: $("$wine" cmd /c 'dir /x C:\' 2>&1)"
/usr/lib/wine/wineserver -w
for target in 'C:\Program Files\Orvak HTML editor' 'C:\Program Files\Orvak HTML editor\.' \
  "C:\\$short\\Orvak HTML editor" 'c:\program files\orvak html editor\sub' \
  'C:\Program Files\\Orvak HTML editor\' 'C:\Program Files\Kestlow\..\Orvak HTML editor'; do
  run_refused "$wine" cmd /c "C:\\orvak-setup.exe /S /D=$target"
  [ "$status" -eq 2 ] || fail "the setup took $target (status $status; it said: $said)"
  [ ! -e "$storage" ] || fail "the setup put files in the storage folder, given $target"
  rm -rf "$storage"
done
beside="$drive/Program Files/Orvak HTML editors"
run "$wine" cmd /c 'C:\orvak-setup.exe /S /D=C:\Program Files\Orvak HTML editors'
[ -f "$beside/bin/orvak-html-editor.exe" ] || fail "the setup refused a folder beside the storage folder"
run "$wine" "$beside/uninstall.exe" /S
rm -rf "$beside"

# A folder that holds files but not this program is refused: the setup adds nothing there.
mkdir -p "$drive/Tools/bin"
printf 'echo mine\r\n' >"$drive/Tools/bin/my-script.cmd"
run_refused "$wine" cmd /c 'C:\orvak-setup.exe /S /D=C:\Tools'
[ "$status" -eq 2 ] || fail "the setup took a folder of the user's (status $status; it said: $said)"
left=$(cd "$drive/Tools" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/my-script.cmd " ] || fail "the setup changed a folder it refused: $left"
rm -rf "$drive/Tools" "$drive/orvak-setup.exe"

# A file that cannot be written (a folder stands in its place) stops the setup: silent, it
# ends with status 2, what it had copied is removed again, and nothing is registered.
mkdir -p "$folder/bin/Qt6Core.dll"
: >"$folder/bin/orvak-html-editor.exe"
run "$wine" "${setups[0]}" /S
[ "$status" -eq 2 ] || fail "a setup that could not write a file ended with status $status"
left=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/Qt6Core.dll " ] || fail "a setup that could not write a file left: $left"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "a setup that could not write a file registered it"
rm -rf "$folder"

# Listed whole first: grep -q stopping early would make unzip fail on a closed pipe.
listing=$(unzip -l "$build"/*-windows.zip) || fail "the zip cannot be read"
# Its top folder is named with the program and its version, not as the storage folder.
grep -qE " orvak-html-editor-[0-9.]+/bin/orvak-html-editor\.exe$" <<<"$listing" ||
  fail "the zip holds no program in a folder named with its version"
grep -qiF "Orvak HTML editor/" <<<"$listing" && fail "the zip has a folder named as the storage folder"

echo "windows_setup: $failed failed"
[ "$failed" -eq 0 ]
