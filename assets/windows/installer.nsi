; The Windows setup: puts the program folder under Program Files\Kestlow\Orvak HTML editor,
; a Start-menu shortcut, and an uninstaller registered with Windows. The uninstaller removes
; the files the setup put there, by name, then the folders left empty: nothing a user put in
; the folder, and never the storage folder (Program Files\Orvak HTML editor) or the pages in
; it. Built by tools/package-windows:
;   makensis -XTarget amd64-unicode -DSOURCE=<installed folder> -DOUTFILE=<setup.exe>
;            -DNAMES=<installer-names.nsh from the build> -DFILES=<the list of its files>
;            -DSIZE_KIB=<its size> -DICON=<program.ico> installer.nsi
; The names (PRODUCT, COMPANY, VERSION, COPYRIGHT, WEBSITE) come from the build, which takes
; them from the top CMakeLists.txt; FILES defines RemoveInstalledFiles and
; RemoveInstalledFolders, made from the installed folder.
!include "${NAMES}"
!include "${FILES}"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define PROGRAM "$INSTDIR\bin\orvak-html-editor.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
; Where a copy is installed already, the folder page offers its folder.
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
; A file that cannot be written stops the setup: never a program half old, half new.
AllowSkipFiles off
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

; What the window's title says once the files page is done: "Completed" only when every
; file is in place.
Var Outcome
SubCaption 4 ": $Outcome"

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

; The exit status of a setup that did not install the program, or an uninstaller that did
; not remove it: a folder it may not use, the program open, a downgrade declined, a file that
; could not be written or deleted (NSIS's own for a stop by the script).
!define STOPPED 2

!define STORAGE_REFUSED "The program cannot be installed in its storage folder \
($PROGRAMFILES64\${PRODUCT}) or in a folder inside it: $\"Empty folder$\" would delete it \
there. Choose another folder."
!define NOT_EMPTY_REFUSED "The folder $INSTDIR already holds other files. Choose an empty \
folder, or a new one: the program's files never go among files of yours."

; Why the install folder may not be used, or "" when it may: the storage folder or a folder
; inside it (where "Empty folder" would delete the program), or a folder that holds files but
; not this program (whose uninstaller could not tell them from its own).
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
  StrLen $2 "$1\"
  StrCpy $2 $0 $2
  ${If} $0 == $1
  ${OrIf} $2 == "$1\"
    StrCpy $2 "${STORAGE_REFUSED}"
  ${ElseIf} ${FileExists} "$INSTDIR\bin\orvak-html-editor.exe"
  ${OrIf} ${FileExists} "$INSTDIR\uninstall.exe"
    StrCpy $2 "" ; this program, installed before
  ${Else}
    StrCpy $2 ""
    FindFirst $0 $1 "$INSTDIR\*.*"
    ${DoWhile} $1 != ""
      ${If} $1 != "."
      ${AndIf} $1 != ".."
        StrCpy $2 "${NOT_EMPTY_REFUSED}"
        ${Break}
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
  ${EndIf}
  Exch $2 ; the answer on top, $2 as it was
  Exch 2
  Pop $0
  Pop $1
FunctionEnd

Function DirectoryLeave
  Call CheckInstallFolder
  Pop $0
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$0"
    Abort
  ${EndIf}
FunctionEnd

!define PROGRAM_OPEN "${PRODUCT} is open. Save your text if you want to keep it, close the \
editor, then choose Retry. Cancel stops here and changes nothing."

; Whether the program runs, in this session or another: the mutex it holds exists. Leaves
; "running" or "" on the stack. Another user's mutex may be closed to us: Windows then says
; so, and it exists all the same.
!macro OpenRunningMutex NAME
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${NAME}") p .r0 ?e'
  Pop $1 ; the error: 5 when the mutex is another user's
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $2 "running"
  ${ElseIf} $1 = 5
    StrCpy $2 "running"
  ${EndIf}
!macroend
!macro ProgramRunning UN
Function ${UN}ProgramRunning
  Push $0
  Push $1
  Push $2
  StrCpy $2 ""
  !insertmacro OpenRunningMutex "${RUNNING_MUTEX}"
  !insertmacro OpenRunningMutex "Global\${RUNNING_MUTEX}"
  Exch $2 ; the answer on top, $2 as it was
  Exch 2
  Pop $0
  Pop $1
FunctionEnd

; Asks the user to close the program while it runs; Cancel (and a silent run) stops here.
Function ${UN}CloseRunningProgram
  Push $0
  again:
  Call ${UN}ProgramRunning
  Pop $0
  ${If} $0 != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PROGRAM_OPEN}" /SD IDCANCEL IDRETRY again
    SetErrorLevel ${STOPPED}
    Quit
  ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro ProgramRunning ""
!insertmacro ProgramRunning "un."

; The folder a copy of the program was installed in goes with it when nothing else is left
; in it, and so does the company's folder above it.
!macro RemoveProgramFolder UN
Function ${UN}RemoveProgramFolder
  Exch $0 ; the program's folder
  Push $1
  RMDir "$0"
  ${GetParent} "$0" $0
  ${GetFileName} "$0" $1
  ${If} $1 == "${COMPANY}"
    RMDir "$0"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro RemoveProgramFolder ""
!insertmacro RemoveProgramFolder "un."

; A copy installed before, wherever it is, is uninstalled first (silently, in its place):
; no file of an older version stays behind, and no second copy is left without its
; registration.
Function RemoveEarlierCopy
  ReadRegStr $0 HKLM "${KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the copy in $0"
  ; _?= runs it where it is, so that it is waited for.
  ExecWait '"$0\uninstall.exe" /S _?=$0' $1
  ${If} $1 != 0
    MessageBox MB_OK|MB_ICONSTOP "The copy of ${PRODUCT} in $0 could not be removed, so \
nothing was installed. Remove it with $\"Installed apps$\" in Windows' settings, then run \
this setup again." /SD IDOK
    SetErrorLevel ${STOPPED}
    Quit
  ${EndIf}
  Delete "$0\uninstall.exe"
  Push $0
  Call RemoveProgramFolder
FunctionEnd

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ; A silent setup shows no page: a folder it may not use ends it.
  ${If} ${Silent}
    Call CheckInstallFolder
    Pop $0
    ${If} $0 != ""
      SetErrorLevel ${STOPPED}
      Quit
    ${EndIf}
  ${EndIf}
  ; A newer version is replaced only when the user says so; never silently.
  ReadRegStr $0 HKLM "${KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_YESNO|MB_ICONQUESTION "Version $0 of ${PRODUCT} is installed, newer than \
this setup's ${VERSION}. Replace it with version ${VERSION}?" /SD IDNO IDYES replace
      SetErrorLevel ${STOPPED}
      Quit
      replace:
    ${EndIf}
  ${EndIf}
  Call CloseRunningProgram
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  Call un.CloseRunningProgram
FunctionEnd

Section "Program"
  StrCpy $Outcome "Not installed"
  ; The program may have been started while the pages were shown.
  Call CloseRunningProgram
  Call RemoveEarlierCopy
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
  StrCpy $Outcome "Completed"
SectionEnd

; A file that could not be written stopped the setup (the user chose Cancel, or it ran
; silently): what it had copied goes again, so that no half of a program stays behind
; without its uninstaller. The copy before it was uninstalled already.
Function .onInstFailed
  !insertmacro RemoveInstalledFiles
  !insertmacro RemoveInstalledFolders
  Delete "$INSTDIR\uninstall.exe"
  Push "$INSTDIR"
  Call RemoveProgramFolder
  SetErrorLevel ${STOPPED}
FunctionEnd

Section "Uninstall"
  ; The program may have been started since the question.
  Call un.CloseRunningProgram
  ClearErrors
  !insertmacro RemoveInstalledFiles
  ${If} ${Errors}
    ; What could not be deleted is still registered, with its uninstaller and shortcut, so
    ; that it can be removed later.
    MessageBox MB_OK|MB_ICONSTOP "Some files of ${PRODUCT} in $INSTDIR could not be \
deleted; the program stays registered. Restart Windows, then uninstall it again." /SD IDOK
    SetErrorLevel ${STOPPED}
    Abort
  ${EndIf}
  !insertmacro RemoveInstalledFolders
  Delete "$INSTDIR\uninstall.exe"
  Push "$INSTDIR"
  Call un.RemoveProgramFolder
  ; The registration and the shortcut are this copy's only: another copy may hold them.
  ReadRegStr $0 HKLM "${KEY}" "InstallLocation"
  ${If} $0 == "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${KEY}"
  ${EndIf}
SectionEnd
