#!/usr/bin/env bash
# The Windows setup under Wine, silent (/S) as an administrator runs it: the program lands in
# Program Files\Kestlow\Orvak HTML editor with a Start-menu shortcut and an uninstaller
# registered with Windows, and starts to its main window; the silent uninstaller removes the
# program and its shortcut and leaves the storage folder and its page alone, and a file of the
# user's in the program's folder. The zip holds the same program folder.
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
rm -rf "$folder" "$storage"

"$wine" "${setups[0]}" /S
/usr/lib/wine/wineserver -w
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

bash "$(dirname "$0")/windows_installed_test.sh" "$folder/bin/orvak-html-editor.exe" \
  "$build/screenshot.png" || fail "the installed program did not start to its main window"

mkdir -p "$storage"
printf 'my page\r\n' >"$storage/Orvakeditorpage.html"
"$wine" "$folder/uninstall.exe" /S
/usr/lib/wine/wineserver -w
[ ! -e "$folder" ] || fail "the uninstaller left $(ls -A "$folder")"
[ -z "$(shortcut)" ] || fail "the uninstaller left the shortcut"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left its registration"
[ "$(cat "$storage/Orvakeditorpage.html" 2>/dev/null)" = $'my page\r' ] ||
  fail "the uninstaller touched the storage folder"
rm -rf "$storage"

# The storage folder, however it is spelled, and any folder inside it, are refused: the
# setup ends with status 2 and puts nothing there. (Through cmd: /D= takes the rest of the
# command line as it is, spaces and all.) A folder beside it with a longer name is not it.
cp "${setups[0]}" "$drive/orvak-setup.exe"
short=$("$wine" cmd /c 'dir /x C:\' 2>/dev/null | tr -d '\r' |
  awk '$6 == "Program" && $7 == "Files" && NF == 7 {print $5}')
[ -n "$short" ] || fail "no short name of Program Files in: $("$wine" cmd /c 'dir /x C:\' 2>&1)"
for target in 'C:\Program Files\Orvak HTML editor' 'C:\Program Files\Orvak HTML editor\.' \
  "C:\\$short\\Orvak HTML editor" 'c:\program files\orvak html editor\sub' \
  'C:\Program Files\\Orvak HTML editor\' 'C:\Program Files\Kestlow\..\Orvak HTML editor'; do
  "$wine" cmd /c "C:\\orvak-setup.exe /S /D=$target"
  status=$?
  /usr/lib/wine/wineserver -w
  [ "$status" -eq 2 ] || fail "the setup took $target (status $status)"
  [ ! -e "$storage" ] || fail "the setup put files in the storage folder, given $target"
  rm -rf "$storage"
done
beside="$drive/Program Files/Orvak HTML editors"
"$wine" cmd /c 'C:\orvak-setup.exe /S /D=C:\Program Files\Orvak HTML editors'
/usr/lib/wine/wineserver -w
[ -f "$beside/bin/orvak-html-editor.exe" ] || fail "the setup refused a folder beside the storage folder"
"$wine" "$beside/uninstall.exe" /S
/usr/lib/wine/wineserver -w
rm -rf "$beside" "$drive/orvak-setup.exe"

# Installed into a folder that holds a file of the user's where the program's go: the
# uninstaller removes what it installed, by name, and leaves that file and its folder.
mkdir -p "$folder/bin"
printf 'echo mine\r\n' >"$folder/bin/my-script.cmd"
"$wine" "${setups[0]}" /S
/usr/lib/wine/wineserver -w
[ -f "$folder/bin/orvak-html-editor.exe" ] || fail "the program is not in $folder beside a file of the user's"
"$wine" "$folder/uninstall.exe" /S
/usr/lib/wine/wineserver -w
[ "$(cat "$folder/bin/my-script.cmd" 2>/dev/null)" = $'echo mine\r' ] ||
  fail "the uninstaller deleted a file it did not install"
left=$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/my-script.cmd " ] || fail "the uninstaller left or took more: $left"
rm -rf "$folder"

# Listed whole first: grep -q stopping early would make unzip fail on a closed pipe.
listing=$(unzip -l "$build"/*-windows.zip) || fail "the zip cannot be read"
# Its top folder is named with the program and its version, not as the storage folder.
grep -qE " orvak-html-editor-[0-9.]+/bin/orvak-html-editor\.exe$" <<<"$listing" ||
  fail "the zip holds no program in a folder named with its version"
grep -qiF "Orvak HTML editor/" <<<"$listing" && fail "the zip has a folder named as the storage folder"

echo "windows_setup: $failed failed"
[ "$failed" -eq 0 ]
