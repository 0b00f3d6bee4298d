#!/usr/bin/env bash
# Installs everything Tavelo needs to build, test and run on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake ninja-build ccache
    qt6-base-dev qt6-declarative-dev qt6-qpa-plugins qt6-serialport-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
    qml6-module-qttest
    qt6-declarative-dev-tools qml6-module-qtqml qml6-module-qtqml-models
    clang-format
    qcoro-qt6-dev
    qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus dbus-x11
    libcups2-dev cups cups-bsd
    libssl-dev openssl
    fonts-noto-core
    g++-mingw-w64-x86-64 wine64
    xvfb xauth libgl1-mesa-dri
    at-spi2-core python3-pyatspi
    curl
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
