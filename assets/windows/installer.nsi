; The Windows setup: puts the program folder under Program Files\Kestlow\Orvak HTML editor,
; a Start-menu shortcut, and an uninstaller registered with Windows. The uninstaller removes
; the files the setup put there, by name, then the folders left empty: nothing a user put in
; the folder, and never the storage folder (Program Files\Orvak HTML editor) or the pages in
; it. Built by tools/package-windows:
;   makensis -XTarget amd64-unicode -DSOURCE=<installed folder> -DOUTFILE=<setup.exe>
;            -DNAMES=<installer-names.nsh from the build> -DFILES=<the list of its files>
;            -DSIZE_KIB=<its size> -DICON=<program.ico> installer.nsi
; The names (PRODUCT, COMPANY, VERSION, COPYRIGHT, WEBSITE) come from the build, which takes
; them from the top CMakeLists.txt; FILES defines RemoveInstalledFiles, made from the
; installed folder.
!include "${NAMES}"
!include "${FILES}"
!include "FileFunc.nsh"
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define PROGRAM "$INSTDIR\bin\orvak-html-editor.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${COMPANY} ${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
Icon "${ICON}"
UninstallIcon "${ICON}"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A folder as Windows resolves it: the full path (no "." or "..", no doubled separators)
; with the long name of each part that exists ("PROGRA~1" is "Program Files"), without a
; separator at its end. Takes the folder from the stack and leaves the result there.
Function ResolvedFolder
  Exch $0 ; the folder, then what is resolved of it
  Push $1 ; the part that exists, then its long name
  Push $2 ; the rest, which does not exist (yet)
  Push $3
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i'
  StrCpy $0 $1
  StrCpy $2 ""
  loop:
    ; Strip a separator at the end, but not the one of a drive's root.
    StrCpy $1 $0 1 -1
    StrCmp $1 "\" 0 +4
      StrLen $1 $0
      IntCmp $1 3 +2 +2 0
        StrCpy $0 $0 -1
    IfFileExists "$0\*.*" found
    ${GetParent} $0 $1
    StrCmp $1 "" found ; nothing of it exists
    StrLen $1 $1
    StrCpy $3 $0 "" $1 ; its last part, with the separator before it
    StrCpy $2 "$3$2"
    StrCpy $0 $0 $1
    Goto loop
  found:
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r3'
  IntCmp $3 0 +2
    StrCpy $0 $1
  StrCpy $0 "$0$2"
  StrCpy $1 $0 1 -1
  StrCmp $1 "\" 0 +2
    StrCpy $0 $0 -1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether the install folder is the storage folder or lies inside it: the program never goes
; there, where "Empty folder" would delete it. Leaves "refused" or "" on the stack.
Function CheckInstallFolder
  Push $0
  Push $1
  Push $2
  Push "$INSTDIR"
  Call ResolvedFolder
  Pop $0
  Push "$PROGRAMFILES64\${PRODUCT}"
  Call ResolvedFolder
  Pop $1
  StrCpy $2 ""
  StrCmp $0 $1 refused
  StrLen $2 "$1\"
  StrCpy $2 $0 $2
  StrCmp $2 "$1\" refused
  StrCpy $2 ""
  Goto done
  refused:
  StrCpy $2 "refused"
  done:
  Exch $2 ; the answer on top, $2 as it was
  Exch 2
  Pop $0
  Pop $1
FunctionEnd

!define REFUSED_FOLDER "The program cannot be installed in its storage folder \
($PROGRAMFILES64\${PRODUCT}) or in a folder inside it: $\"Empty folder$\" would delete it \
there. Choose another folder."

Function DirectoryLeave
  Call CheckInstallFolder
  Pop $0
  StrCmp $0 "refused" 0 +3
    MessageBox MB_OK|MB_ICONSTOP "${REFUSED_FOLDER}"
    Abort
FunctionEnd

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ; A silent setup shows no page: a folder it may not use ends it with status 2.
  IfSilent 0 done
    Call CheckInstallFolder
    Pop $0
    StrCmp $0 "refused" 0 done
      SetErrorLevel 2
      Quit
  done:
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "${PROGRAM}" "" "${PROGRAM}" 0
  WriteRegStr HKLM "${KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "${PROGRAM}"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${KEY}" "URLInfoAbout" "${WEBSITE}"
  ; What Windows shows as its size, in KiB: the installed folder's, given when the setup is
  ; built.
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" ${SIZE_KIB}
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro RemoveInstalledFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The company's folder too, when nothing else of it is left.
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${KEY}"
SectionEnd
