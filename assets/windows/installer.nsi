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

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The program never goes into its own storage folder, where "empty storage folder" would
; delete it.
Function .onVerifyInstDir
  StrCmp "$INSTDIR" "$PROGRAMFILES64\${PRODUCT}" 0 +2
    Abort
  StrCmp "$INSTDIR" "$PROGRAMFILES64\${PRODUCT}\" 0 +2
    Abort
FunctionEnd

Function .onInit
  SetShellVarContext all
  SetRegView 64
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
