#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build, run and test, when they are missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev
  fonts-liberation2
  snmpd snmp snmptrapd
  libssl-dev
  libsmi2-dev smitools
  x11-utils
  desktop-file-utils man-db dpkg-dev binutils util-linux
  xvfb icewm x11-apps libxcb1-dev
  iproute2 lintian
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
