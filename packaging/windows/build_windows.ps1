<#
.SYNOPSIS
Builds the Tavelo terminal for Windows and its installer.

.DESCRIPTION
Run on Windows 10 or 11 (x64) from the repository, in a "Developer PowerShell for VS 2022" for
MSVC, or in a PowerShell whose PATH holds Qt's MinGW compiler for MinGW:

  powershell -ExecutionPolicy Bypass -File packaging\windows\build_windows.ps1 `
      -QtDir C:\Qt\6.4.3\msvc2019_64 -QCoroDir C:\qcoro\install

Steps, each stopping the script when it fails:
  1. configure with CMake (Ninja, Release; tests, tools and benchmarks off) in -BuildDir;
  2. build the program `tavelo` (the version resource, icon and manifest are compiled in);
  3. stage it with `cmake --install` into <BuildDir>\stage (program, library, fonts);
  4. gather the Qt runtime with windeployqt into <BuildDir>\qt-runtime, plus the compiler's
     runtime DLLs and QCoro's DLLs;
  5. compile packaging\windows\tavelo.iss with Inno Setup (6.3 or later) into
     <BuildDir>\installer\tavelo-<version>-setup.exe (skipped with -SkipInstaller).
#>
param(
    # Qt 6.4 for the chosen compiler, e.g. C:\Qt\6.4.3\msvc2019_64 or C:\Qt\6.4.3\mingw_64.
    [Parameter(Mandatory = $true)] [string] $QtDir,
    # Install prefix of QCoro 0.8 built with the same compiler.
    [Parameter(Mandatory = $true)] [string] $QCoroDir,
    [ValidateSet("msvc", "mingw")] [string] $Toolchain = "msvc",
    [string] $BuildDir = "build-windows",
    [string] $InnoSetupCompiler = "${env:ProgramFiles(x86)}\Inno Setup 6\ISCC.exe",
    [switch] $SkipInstaller
)

$ErrorActionPreference = "Stop"
$source = (Resolve-Path (Join-Path $PSScriptRoot "..\..")).Path
if (-not [System.IO.Path]::IsPathRooted($BuildDir)) { $BuildDir = Join-Path $source $BuildDir }

function Invoke-Step([string] $what, [scriptblock] $command) {
    Write-Host "== $what"
    & $command
    if ($LASTEXITCODE -ne 0) { throw "$what failed (exit code $LASTEXITCODE)" }
}

function Reset-Folder([string] $folder) {
    if (Test-Path $folder) { Remove-Item -Recurse -Force $folder }
    New-Item -ItemType Directory -Path $folder | Out-Null
}

Invoke-Step "Configure" {
    cmake -S $source -B $BuildDir -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$QtDir;$QCoroDir" `
        -DTAVELO_BUILD_TESTS=OFF -DTAVELO_BUILD_TOOLS=OFF -DTAVELO_BUILD_BENCH=OFF
}
Invoke-Step "Build" { cmake --build $BuildDir --target tavelo }

$stage = Join-Path $BuildDir "stage"
Reset-Folder $stage
Invoke-Step "Stage" { cmake --install $BuildDir --prefix $stage }

$runtime = Join-Path $BuildDir "qt-runtime"
Reset-Folder $runtime
$program = Join-Path $stage "tavelo.exe"
$library = Get-ChildItem -Path $stage -Filter "*app.dll" | Select-Object -First 1
if (-not $library) { throw "The application library is missing from $stage" }
$compilerRuntime = if ($Toolchain -eq "mingw") { "--compiler-runtime" } else { "--no-compiler-runtime" }
Invoke-Step "Qt runtime" {
    & (Join-Path $QtDir "bin\windeployqt.exe") --release --no-translations $compilerRuntime `
        --qmldir (Join-Path $source "src\app\qml") --dir $runtime $program $library.FullName
}
if ($Toolchain -eq "msvc") {
    # The Visual C++ runtime next to the program, so a per-user installation needs no elevation.
    if (-not $env:VCToolsRedistDir) { throw "VCToolsRedistDir is not set: run from a Developer PowerShell for VS 2022" }
    $crt = Get-ChildItem -Path (Join-Path $env:VCToolsRedistDir "x64") -Directory -Filter "Microsoft.VC*.CRT" |
        Select-Object -First 1
    if (-not $crt) { throw "No Visual C++ runtime under $env:VCToolsRedistDir\x64" }
    Copy-Item -Path (Join-Path $crt.FullName "*.dll") -Destination $runtime
}
$qcoroDlls = Join-Path $QCoroDir "bin\*.dll"
if (Test-Path $qcoroDlls) { Copy-Item -Path $qcoroDlls -Destination $runtime }

if ($SkipInstaller) { return }
if (-not (Test-Path $InnoSetupCompiler)) { throw "Inno Setup's compiler was not found at $InnoSetupCompiler" }
Invoke-Step "Installer" {
    & $InnoSetupCompiler "/DBuildDir=$BuildDir" (Join-Path $PSScriptRoot "tavelo.iss")
}
Write-Host "Installer written to $(Join-Path $BuildDir 'installer')"
