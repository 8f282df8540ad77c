; The Windows installer of Badgora, made by scripts/windows-build.sh with NSIS:
;   makensis -DVERSION=x.y.z -DSOURCE=<program folder> -DOUTFILE=<installer.exe> badgora.nsi
; It installs the program folder into Program Files, adds a start-menu entry and an uninstaller, and
; registers the uninstaller with Windows. Program Files is read-only for the desk's users, so the start-menu
; entry starts badgora-start.exe, which gives each user a program folder of their own in
; %LOCALAPPDATA%\Badgora (badgoractl-start.exe does the same for the command line); the uninstaller leaves
; those folders alone, as the operators' data.
; A 64-bit installer: it installs a 64-bit program, and runs where only 64-bit programs run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Badgora"
!define PUBLISHER "QUILLdoor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Section "Badgora"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\badgora-start.exe" "" "$INSTDIR\badgora.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Handbuch.lnk" "$INSTDIR\Handbuch.pdf"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} entfernen.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\badgora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only what the installer brought: a program folder in which the desk has written settings, data or
  ; logs keeps those.
  !include "${FILELIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
