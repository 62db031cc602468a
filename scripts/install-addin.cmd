@echo off
rem Registers Tarvenholm.dll and lists it among the host's add-ins.
rem   install-addin.cmd [path\to\Tarvenholm.dll] [/startup]
rem Without a path, the DLL next to this script is used. /startup also loads
rem the add-in at start-up for the current user. Run it from an elevated
rem prompt: it writes under HKEY_LOCAL_MACHINE.
setlocal
set "DLL=%~1"
if "%DLL%"=="" set "DLL=%~dp0Tarvenholm.dll"
if /i "%DLL%"=="/startup" set "DLL=%~dp0Tarvenholm.dll"
if not exist "%DLL%" (
  echo install-addin: %DLL% does not exist 1>&2
  exit /b 1
)
set "CLSID={33012FD5-8F11-47B8-8069-F29D7E047DB9}"
set "KEY=HKLM\SOFTWARE\SolidWorks\AddIns\%CLSID%"

regsvr32 /s "%DLL%"
if errorlevel 1 (
  echo install-addin: registering %DLL% failed 1>&2
  exit /b 1
)
reg add "%KEY%" /ve /t REG_DWORD /d 1 /f /reg:64 >nul
if errorlevel 1 goto :failed
reg add "%KEY%" /v Title /t REG_SZ /d "Tarvenholm" /f /reg:64 >nul
if errorlevel 1 goto :failed
reg add "%KEY%" /v Description /t REG_SZ /d "Mass props with center of volume." /f /reg:64 >nul
if errorlevel 1 goto :failed
if /i "%~1"=="/startup" goto :startup
if /i "%~2"=="/startup" goto :startup
exit /b 0

:startup
reg add "HKCU\Software\SolidWorks\AddInsStartup\%CLSID%" /ve /t REG_DWORD /d 1 /f /reg:64 >nul
if errorlevel 1 goto :failed
exit /b 0

:failed
echo install-addin: could not write %KEY% 1>&2
exit /b 1
