; The setup program of the Tarvenholm add-in: a 64-bit installer that puts
; Tarvenholm.dll into Program Files, registers it as a COM server, lists it
; among the host's add-ins and in the system's installed programs.
;
;   makensis -DVERSION=1.0.0 -DDLL=path/Tarvenholm.dll -DCLSID={...}
;            -DOUTFILE=Tarvenholm-1.0.0-setup.exe tarvenholm.nsi
;
; Run with /S for a silent install; "uninstall.exe /S" removes it silently.
; The user's settings under HKCU\Software\VB and VBA Program Settings\Quorvel
; are never touched.

Unicode true
Target amd64-unicode

!ifndef VERSION | DLL | CLSID | OUTFILE
  !error "give -DVERSION, -DDLL, -DCLSID and -DOUTFILE"
!endif

!define PRODUCT "Tarvenholm"
!define PUBLISHER "Quorvel"
!define ADDINS_KEY "SOFTWARE\SolidWorks\AddIns"
!define ADDIN_KEY "${ADDINS_KEY}\${CLSID}"
!define STARTUP_KEY "Software\SolidWorks\AddInsStartup\${CLSID}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var previous

Function .onInit
  SetRegView 64
  ; An upgrade goes where the installed version is.
  ReadRegStr $previous HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $previous "" done
  IfFileExists "$previous\Tarvenholm.dll" 0 done
  StrCpy $INSTDIR $previous
done:
FunctionEnd

Section "Tarvenholm"
  SetRegView 64

  ; Upgrading in place: the old module unregisters its own keys first, so
  ; nothing of an older registration outlives it.
  StrCmp $previous "" copy
  IfFileExists "$previous\Tarvenholm.dll" 0 copy
  UnRegDLL "$previous\Tarvenholm.dll"
  StrCmp $previous $INSTDIR copy
  ; Installed elsewhere before: remove the old copy.
  Delete "$previous\Tarvenholm.dll"
  Delete "$previous\uninstall.exe"
  RMDir "$previous"

copy:
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=Tarvenholm.dll" "${DLL}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ClearErrors
  RegDLL "$INSTDIR\Tarvenholm.dll"
  IfErrors 0 registered
  MessageBox MB_OK|MB_ICONSTOP "Tarvenholm.dll could not be registered as a COM server." /SD IDOK
  SetErrorLevel 2
  Abort
registered:

  WriteRegDWORD HKLM "${ADDIN_KEY}" "" 1
  WriteRegStr HKLM "${ADDIN_KEY}" "Title" "Tarvenholm"
  WriteRegStr HKLM "${ADDIN_KEY}" "Description" "Mass props with center of volume."

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  IfFileExists "$INSTDIR\Tarvenholm.dll" 0 +2
  UnRegDLL "$INSTDIR\Tarvenholm.dll"

  DeleteRegKey HKLM "${ADDIN_KEY}"
  ; The host's folders of add-in keys, when this add-in was their last.
  DeleteRegKey /ifempty HKLM "${ADDINS_KEY}"
  DeleteRegKey /ifempty HKLM "SOFTWARE\SolidWorks"
  ; Loading at start-up is meaningless without the add-in.
  DeleteRegKey HKCU "${STARTUP_KEY}"
  DeleteRegKey /ifempty HKCU "Software\SolidWorks\AddInsStartup"
  DeleteRegKey /ifempty HKCU "Software\SolidWorks"

  Delete "$INSTDIR\Tarvenholm.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
