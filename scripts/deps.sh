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
  # Another package installer (unattended upgrades, a second apt) may hold
  # the lock: apt waits for it instead of failing at once (exit 100).
  lock_wait=(-o DPkg::Lock::Timeout=600)
  echo "deps.sh: installing ${missing[*]} (waiting up to 10 minutes if another package installer holds the lock)" >&2
  # apt-get update takes the lists lock without that timeout: retried here.
  for attempt in $(seq 60); do
    if out=$($SUDO apt-get "${lock_wait[@]}" update -qq 2>&1); then break; fi
    if [ "$attempt" -eq 60 ] || ! grep -q "Could not get lock" <<<"$out"; then echo "$out" >&2; exit 100; fi
    echo "deps.sh: another package installer holds apt's lock; waiting" >&2
    sleep 10
  done
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock_wait[@]}" install -y -qq "${missing[@]}"
fi
