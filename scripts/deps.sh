#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine.
set -euo pipefail
pkgs=(build-essential cmake libgtest-dev libgmock-dev
      libboost-dev libboost-program-options-dev libboost-filesystem-dev libboost-system-dev
      rapidjson-dev)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
