; Windows installer of the Tavelo terminal, for Inno Setup 6.3 or later.
;
; Installs for the current user only, without elevation, and accepts the switches a release
; update is started with: /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS (install
; without a window, no message boxes, never restart Windows, close a running terminal).
;
; Compile it with the Windows build's folder (packaging/windows/build_windows.ps1 does all steps):
;   iscc /DBuildDir=C:\path\to\build-windows packaging\windows\tavelo.iss
; That folder holds what the build made:
;   windows\tavelo_version.iss  names and version, made by CMake from TAVELO_VERSION_TEXT
;   stage\                      what `cmake --install` laid out: program, library, fonts
;   qt-runtime\                 the Qt runtime windeployqt gathered for them
; The setup program is written to its installer\ folder.
;
; The user's data is not in the install folder and stays when the terminal is uninstalled:
; credentials, settings and downloads in %LOCALAPPDATA%\tavelo, offline orders in
; Documents\waiter_offline. Nothing below deletes anything outside {app}.

#ifndef BuildDir
  #error Give the Windows build folder: iscc /DBuildDir=<folder> tavelo.iss
#endif
#define StageDir AddBackslash(BuildDir) + "stage"
#define QtRuntimeDir AddBackslash(BuildDir) + "qt-runtime"
#include AddBackslash(BuildDir) + "windows\tavelo_version.iss"

[Setup]
AppId={{3B0F6A8E-5C2D-4E71-9A4B-7D1E8C2F6A90}
AppName={#AppName}
AppVersion={#AppVersion}
AppVerName={#AppName} {#AppVersion}
AppPublisher={#AppPublisher}
VersionInfoVersion={#AppNumericVersion}
VersionInfoProductVersion={#AppNumericVersion}
VersionInfoTextVersion={#AppVersion}
VersionInfoProductTextVersion={#AppVersion}
VersionInfoCompany={#AppPublisher}
VersionInfoProductName={#AppName}
; Per user, no elevation: %LOCALAPPDATA%\Programs\Tavelo.
PrivilegesRequired=lowest
DefaultDirName={userpf}\{#AppName}
DisableProgramGroupPage=yes
UninstallDisplayName={#AppName}
UninstallDisplayIcon={app}\{#AppExeName}
SetupIconFile=tavelo.ico
OutputDir={#BuildDir}\installer
OutputBaseFilename=tavelo-{#AppVersion}-setup
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; A running terminal holds its files: it is closed (with /CLOSEAPPLICATIONS without asking, also
; when it does not answer), never left for a restart of Windows.
CloseApplications=force
CloseApplicationsFilter=*.exe,*.dll
RestartApplications=no
RestartIfNeededByRun=no

[Languages]
Name: "fr"; MessagesFile: "compiler:Languages\French.isl"
Name: "en"; MessagesFile: "compiler:Default.isl"
Name: "es"; MessagesFile: "compiler:Languages\Spanish.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"

[Files]
Source: "{#StageDir}\{#AppExeName}"; DestDir: "{app}"; Flags: ignoreversion
Source: "{#StageDir}\{#AppLibraryName}"; DestDir: "{app}"; Flags: ignoreversion
; The faces labels are drawn with, so Arabic labels print as on every other terminal.
Source: "{#StageDir}\fonts\NotoSans-Regular.ttf"; DestDir: "{app}\fonts"; Flags: ignoreversion
Source: "{#StageDir}\fonts\NotoSansArabic-Regular.ttf"; DestDir: "{app}\fonts"; Flags: ignoreversion
Source: "{#StageDir}\fonts\OFL.txt"; DestDir: "{app}\fonts"; Flags: ignoreversion
Source: "{#QtRuntimeDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{userprograms}\{#AppName}"; Filename: "{app}\{#AppExeName}"
Name: "{userdesktop}\{#AppName}"; Filename: "{app}\{#AppExeName}"; Tasks: desktopicon

[Run]
; Not skipped when silent: after an update the terminal starts again by itself.
Filename: "{app}\{#AppExeName}"; Description: "{cm:LaunchProgram,{#AppName}}"; Flags: nowait postinstall
