; The setup program of the Tarvenholm add-in: a 64-bit installer that puts
; Tarvenholm.dll into Program Files, registers it as a COM server, lists it
; among the host's add-ins and in the system's installed programs.
;
;   makensis -DVERSION=1.0.0 -DDLL=path/Tarvenholm.dll -DCLSID={...}
;            -DLIBID={...} -DAPP_IID={...}
;            -DOUTFILE=Tarvenholm-1.0.0-setup.exe [-DSIGN=path/sign.sh]
;            tarvenholm.nsi
;
; LIBID and APP_IID are the type library's and the _Application interface's
; identifiers.
;
; SIGN, when given, is run on the uninstaller before it is packed.
;
; Run with /S for a silent install; "uninstall.exe /S" removes it silently.
; The user's settings under HKCU\Software\VB and VBA Program Settings\Quorvel
; are never touched.
;
; The setup never reports success for a file it did not write, and the
; registration and the uninstall entry always describe what is on disk:
; - A module the host has loaded cannot be overwritten or deleted, but it can
;   be renamed. Interactively the setup asks to close SolidWorks (Retry or
;   Cancel). Silently it renames the loaded module aside to
;   Tarvenholm.dll.<n>.old, puts the new one in its place and has the old one
;   deleted at the next restart; the running host keeps the old module until
;   it is restarted. The uninstaller does the same with the module it cannot
;   delete and exits with 3010 (a restart finishes the removal).
; - When the new module cannot be written or registered, everything this run
;   wrote is undone: an upgrade leaves the previous version installed and
;   registered, a first install leaves nothing. Exit code 2.
; - A setup older than the installed version changes nothing and exits with
;   1638; interactively it says so.
; - Cancelled by the user: exit code 1, nothing changed.
; - Setups and uninstallers started while another one runs wait for it to
;   end, then run in turn (a named mutex).
; - With the module gone (deleted, quarantined), the uninstaller cannot have
;   it unregister itself, so it deletes the module's COM keys by name, when
;   they name the module of this folder.

Unicode true
Target amd64-unicode

!ifndef VERSION | DLL | CLSID | LIBID | APP_IID | OUTFILE
  !error "give -DVERSION, -DDLL, -DCLSID, -DLIBID, -DAPP_IID and -DOUTFILE"
!endif

!include "LogicLib.nsh"
!include "WordFunc.nsh"

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1" uninstall.exe' = 0
!endif

!define PRODUCT "Tarvenholm"
!define PUBLISHER "Quorvel"
; The product's page, which Settings › Apps links to.
!define ABOUT_URL "https://quorvel.invalid/tarvenholm"
!define MODULE "Tarvenholm.dll"
!define ADDINS_KEY "SOFTWARE\SolidWorks\AddIns"
!define ADDIN_KEY "${ADDINS_KEY}\${CLSID}"
!define STARTUP_KEY "Software\SolidWorks\AddInsStartup\${CLSID}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define CLASSES "Software\Classes"
!define PROGID "Tarvenholm.Application"
; Held by the setup or uninstaller that runs; the others wait for it.
!define MUTEX "Global\Quorvel.Tarvenholm.Setup"
; Exit codes beyond NSIS's own 0 (done), 1 (cancelled) and 2 (failed).
!define EXIT_NEWER_INSTALLED 1638
!define EXIT_RESTART_REQUIRED 3010

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
; Drawn at the screen's scale, not stretched from 96 DPI.
ManifestDPIAware true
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

; The folder of the installed version ("" when none is installed), and the
; name its module was renamed to while this run replaces it.
Var previous
Var previous_version
Var aside
Var made_folder

; Interactively, waits until no program has $R0 loaded: it can be opened for
; writing then. Cancel quits with exit code 1 before anything changed.
!macro DEFINE_WAIT_UNTIL_FREE prefix
Function ${prefix}WaitUntilFree
  ${DoWhile} ${FileExists} $R0
    ClearErrors
    FileOpen $R1 $R0 a
    ${IfNot} ${Errors}
      FileClose $R1
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "SolidWorks is using $R0.$\r$\n$\r$\nClose SolidWorks, then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 1
    Quit
  retry:
  ${Loop}
FunctionEnd
!macroend

; Renames the module $R0 to a free name beside it, Tarvenholm.dll.<n>.old,
; left in $aside; the error flag is set when it could not be renamed.
!macro DEFINE_MOVE_ASIDE prefix
Function ${prefix}MoveAside
  StrCpy $R1 1
  ${DoWhile} ${FileExists} "$R0.$R1.old"
    ; Left by an earlier run and no longer loaded: remove it now.
    Delete "$R0.$R1.old"
    ${IfNot} ${FileExists} "$R0.$R1.old"
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  StrCpy $aside "$R0.$R1.old"
  ClearErrors
  Rename $R0 $aside
FunctionEnd
!macroend

!insertmacro DEFINE_WAIT_UNTIL_FREE ""
!insertmacro DEFINE_WAIT_UNTIL_FREE "un."
!insertmacro DEFINE_MOVE_ASIDE ""
!insertmacro DEFINE_MOVE_ASIDE "un."

Function WriteAddinKey
  WriteRegDWORD HKLM "${ADDIN_KEY}" "" 1
  WriteRegStr HKLM "${ADDIN_KEY}" "Title" "Tarvenholm"
  WriteRegStr HKLM "${ADDIN_KEY}" "Description" "Mass props with center of volume."
FunctionEnd

; Undoes what this run wrote, with the reason in $R0, and fails with exit
; code 2: the previous module goes back to its place and its registration,
; or, on a first install, nothing of this run is left.
Function RollBack
  DetailPrint "$R0"
  ${If} ${FileExists} "$INSTDIR\${MODULE}"
    UnRegDLL "$INSTDIR\${MODULE}"
    Delete "$INSTDIR\${MODULE}"
  ${EndIf}
  ${If} $aside != ""
    Rename $aside "$INSTDIR\${MODULE}"
  ${EndIf}
  ${If} $previous != ""
    RegDLL "$previous\${MODULE}"
    Call WriteAddinKey
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    ${If} $made_folder == 1
      ; The working folder cannot be removed.
      SetOutPath $TEMP
      RMDir "$INSTDIR"
    ${EndIf}
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "$R0$\r$\n$\r$\nNothing was changed." /SD IDOK
  SetErrorLevel 2
  Abort
FunctionEnd

; The size of the file $R0 in bytes, added to $R2.
Function AddFileSize
  FileOpen $R1 $R0 r
  FileSeek $R1 0 END $R3
  FileClose $R1
  IntOp $R2 $R2 + $R3
FunctionEnd

; Waits until no other setup or uninstaller of the add-in runs, then holds
; the mutex until this process ends.
; The mutex needs the System plug-in, unpacked into $PLUGINSDIR. NSIS would
; make that folder from a temporary file it deletes first, so two setups
; started in the same clock tick can take the same name and one of them
; quits with exit code 2. The folder is named here after a temporary file
; that stays until the folder is there, which no other process gets.
!macro WAIT_FOR_OTHER_SETUPS
  GetTempFileName $0
  CreateDirectory "$0.d"
  Delete $0
  UnsafeStrCpy $PLUGINSDIR "$0.d"
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${MUTEX}") p .r0'
  ${If} $0 P<> 0
    ; WAIT_OBJECT_0, or WAIT_ABANDONED when the other one was killed: either
    ; way this one holds it now.
    System::Call 'kernel32::WaitForSingleObject(p r0, i -1) i .r1'
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  !insertmacro WAIT_FOR_OTHER_SETUPS
  ReadRegStr $previous HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $previous_version HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ; Never downgrade: an older setup leaves the newer version as it is.
  ${If} $previous_version != ""
    ${VersionCompare} $previous_version "${VERSION}" $0
    ${If} $0 == 1
      MessageBox MB_OK|MB_ICONSTOP \
        "${PRODUCT} $previous_version is installed, which is newer than this setup's ${VERSION}.$\r$\n$\r$\nTo install ${VERSION}, uninstall $previous_version first." \
        /SD IDOK
      SetErrorLevel ${EXIT_NEWER_INSTALLED}
      Quit
    ${EndIf}
  ${EndIf}
  ; An upgrade goes where the installed version is.
  ${If} $previous != ""
  ${AndIf} ${FileExists} "$previous\${MODULE}"
    StrCpy $INSTDIR $previous
  ${Else}
    StrCpy $previous ""
  ${EndIf}
FunctionEnd

Section "Tarvenholm"
  SetRegView 64
  StrCpy $aside ""
  StrCpy $made_folder 0

  ${IfNot} ${Silent}
    ${If} $previous != ""
      StrCpy $R0 "$previous\${MODULE}"
      Call WaitUntilFree
    ${EndIf}
    StrCpy $R0 "$INSTDIR\${MODULE}"
    Call WaitUntilFree
  ${EndIf}

  ; Upgrading: the old module unregisters its own keys first, so nothing of
  ; an older registration outlives it.
  ${If} $previous != ""
    UnRegDLL "$previous\${MODULE}"
  ${EndIf}

  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $made_folder 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  ; The module in place is renamed, not overwritten: that works even while
  ; the host has it loaded.
  ${If} ${FileExists} "$INSTDIR\${MODULE}"
    StrCpy $R0 "$INSTDIR\${MODULE}"
    Call MoveAside
    ${If} ${Errors}
      StrCpy $aside ""
      StrCpy $R0 "$INSTDIR\${MODULE} is in use and could not be replaced."
      Call RollBack
    ${EndIf}
  ${EndIf}

  ClearErrors
  SetOverwrite on
  File "/oname=${MODULE}" "${DLL}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\${MODULE}"
    StrCpy $R0 "$INSTDIR\${MODULE} could not be written."
    Call RollBack
  ${EndIf}

  ClearErrors
  RegDLL "$INSTDIR\${MODULE}"
  ${If} ${Errors}
    StrCpy $R0 "${MODULE} could not be registered as a COM server."
    Call RollBack
  ${EndIf}

  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    StrCpy $R0 "$INSTDIR\uninstall.exe could not be written."
    Call RollBack
  ${EndIf}

  ; The new module is in place and registered: the old one goes, now or, if
  ; the host still has it loaded, at the next restart.
  ${If} $aside != ""
    Delete /REBOOTOK $aside
    ${If} ${FileExists} $aside
      DetailPrint "$aside is in use: it is deleted at the next restart."
    ${EndIf}
  ${EndIf}
  ${If} $previous != ""
  ${AndIf} $previous != $INSTDIR
    ; Installed elsewhere before: remove the old copy.
    Delete /REBOOTOK "$previous\${MODULE}"
    Delete "$previous\uninstall.exe"
    RMDir /REBOOTOK "$previous"
  ${EndIf}
  ; Only the old module is left for the restart; the new one works as soon
  ; as the host loads it again.
  SetRebootFlag false

  Call WriteAddinKey

  StrCpy $R2 0
  StrCpy $R0 "$INSTDIR\${MODULE}"
  Call AddFileSize
  StrCpy $R0 "$INSTDIR\uninstall.exe"
  Call AddFileSize
  IntOp $R2 $R2 + 1023
  IntOp $R2 $R2 / 1024
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro WAIT_FOR_OTHER_SETUPS
FunctionEnd

; The keys the module's DllUnregisterServer deletes, for when it cannot be
; loaded: only while they name the module of $INSTDIR, so a copy
; registered from elsewhere keeps its registration.
Function un.DeleteComKeys
  ReadRegStr $R0 HKLM "${CLASSES}\CLSID\${CLSID}\InprocServer32" ""
  ${If} $R0 != "$INSTDIR\${MODULE}"
    Return
  ${EndIf}
  DeleteRegKey HKLM "${CLASSES}\CLSID\${CLSID}"
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  DeleteRegKey HKLM "${CLASSES}\Interface\${APP_IID}"
  DeleteRegKey HKLM "${CLASSES}\TypeLib\${LIBID}\1.0"
  DeleteRegKey /ifempty HKLM "${CLASSES}\TypeLib\${LIBID}"
FunctionEnd

Section "Uninstall"
  SetRegView 64
  ${IfNot} ${Silent}
    StrCpy $R0 "$INSTDIR\${MODULE}"
    Call un.WaitUntilFree
  ${EndIf}

  ClearErrors
  ${If} ${FileExists} "$INSTDIR\${MODULE}"
    UnRegDLL "$INSTDIR\${MODULE}"
  ${Else}
    SetErrors
  ${EndIf}
  ${If} ${Errors}
    Call un.DeleteComKeys
  ${EndIf}

  DeleteRegKey HKLM "${ADDIN_KEY}"
  ; The host's folders of add-in keys, when this add-in was their last.
  DeleteRegKey /ifempty HKLM "${ADDINS_KEY}"
  DeleteRegKey /ifempty HKLM "SOFTWARE\SolidWorks"
  ; Loading at start-up is meaningless without the add-in.
  DeleteRegKey HKCU "${STARTUP_KEY}"
  DeleteRegKey /ifempty HKCU "Software\SolidWorks\AddInsStartup"
  DeleteRegKey /ifempty HKCU "Software\SolidWorks"

  ; A module the host still has loaded is renamed aside and deleted at the
  ; next restart, as are those left so by upgrades.
  ClearErrors
  Delete "$INSTDIR\${MODULE}"
  ${If} ${Errors}
    StrCpy $R0 "$INSTDIR\${MODULE}"
    Call un.MoveAside
    ${If} ${Errors}
      Delete /REBOOTOK "$INSTDIR\${MODULE}"
    ${EndIf}
  ${EndIf}
  FindFirst $R4 $R5 "$INSTDIR\${MODULE}.*.old"
  ${DoWhile} $R5 != ""
    Delete /REBOOTOK "$INSTDIR\$R5"
    FindNext $R4 $R5
  ${Loop}
  FindClose $R4
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ${If} ${RebootFlag}
    DetailPrint "Files in use are deleted at the next restart."
    MessageBox MB_OK|MB_ICONINFORMATION \
      "${PRODUCT} is removed. Some of its files are in use by SolidWorks: restart Windows to delete them." \
      /SD IDOK
    SetErrorLevel ${EXIT_RESTART_REQUIRED}
  ${EndIf}
SectionEnd
