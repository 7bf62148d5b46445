#!/usr/bin/env bash
# Installs everything the launcher, its stand-ins and its tests need, from Debian's
# packages. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qcoro-qt6-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml
  qml6-module-qtqml-workerscript qml6-module-qtqml-models
  qt6-qpa-plugins libgl-dev libegl-dev libxkbcommon-dev
  libssl-dev openssl
  g++-mingw-w64-x86-64-posix wine64
  qt6-webengine-dev qml6-module-qtwebengine qml6-module-qtwebchannel
  xvfb xauth fonts-nanum fonts-symbola fonttools fontconfig curl osslsigncode time
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: every package is installed"
fi
