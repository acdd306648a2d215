; The Windows installer: per user, without administrator rights. It puts the programs in
; %LOCALAPPDATA%\Programs\HOKC-Raven, gives each one a Start menu entry and registers an uninstaller
; in Windows' list of programs. The uninstaller removes the programs and their entries; the results
; in Documents\HOKC-Raven are the user's and stay.
; makensis -DVERSION=2.01 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> installer.nsi
; A 64-bit installer: the programs are 64-bit, and a 64-bit Wine runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | STAGE | OUTFILE
  !error "VERSION, STAGE and OUTFILE must be given with -D"
!endif

!define PRODUCT "HOKC-Raven"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${STAGE}\hokc-raven.ico"
!define MUI_UNICON "${STAGE}\hokc-raven.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\hokc-raven.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\hokc-raven.exe"
  File "${STAGE}\hokc-raven-desk.exe"
  File "${STAGE}\raven-replay.exe"
  File "${STAGE}\raven-report.exe"
  File "${STAGE}\raven-stats.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\hokc-raven.ico"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\HOKC-Raven.lnk" "$INSTDIR\hokc-raven.exe" "" \
      "$INSTDIR\hokc-raven.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\HOKC-Raven — кабинет психолога.lnk" \
      "$INSTDIR\hokc-raven-desk.exe" "" "$INSTDIR\hokc-raven-desk.exe" 0
  ; The tools are for the command line: each entry opens a console in the installation folder
  ; with the tool's help.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\raven-replay (журнал обследования).lnk" \
      "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR" && raven-replay.exe --help' "$INSTDIR\hokc-raven.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\raven-report (отчёт и бланк).lnk" \
      "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR" && raven-report.exe --help' "$INSTDIR\hokc-raven.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\raven-stats (анализ заданий).lnk" \
      "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR" && raven-stats.exe --help' "$INSTDIR\hokc-raven.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\README.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Удалить HOKC-Raven.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hokc-raven.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Only what the installer put there: Documents\HOKC-Raven (the results) is never touched.
  Delete "$INSTDIR\hokc-raven.exe"
  Delete "$INSTDIR\hokc-raven-desk.exe"
  Delete "$INSTDIR\raven-replay.exe"
  Delete "$INSTDIR\raven-report.exe"
  Delete "$INSTDIR\raven-stats.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\hokc-raven.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\HOKC-Raven.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\HOKC-Raven — кабинет психолога.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\raven-replay (журнал обследования).lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\raven-report (отчёт и бланк).lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\raven-stats (анализ заданий).lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\README.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Удалить HOKC-Raven.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
