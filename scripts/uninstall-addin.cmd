@echo off
rem Removes the host's add-in entries for Tarvenholm and unregisters the DLL.
rem   uninstall-addin.cmd [path\to\Tarvenholm.dll]
setlocal
set "DLL=%~1"
if "%DLL%"=="" set "DLL=%~dp0Tarvenholm.dll"
set "CLSID={33012FD5-8F11-47B8-8069-F29D7E047DB9}"
reg delete "HKLM\SOFTWARE\SolidWorks\AddIns\%CLSID%" /f /reg:64 >nul 2>&1
reg delete "HKCU\Software\SolidWorks\AddInsStartup\%CLSID%" /f /reg:64 >nul 2>&1
if exist "%DLL%" regsvr32 /s /u "%DLL%"
exit /b 0
