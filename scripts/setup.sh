#!/usr/bin/env bash
# Installs everything the till needs to build, run and test on a fresh Debian machine.
# Safe to run again: apt-get skips what is installed and the Firebird setting is only written once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6serialport6
  libqt6sql6-ibase libqt6sql6-mysql
  libxcb1-dev libxtst-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev
  mariadb-server mariadb-client
  libcurl4-openssl-dev libxml2-dev libxmlsec1-dev libssl-dev
  nlohmann-json3-dev libcpp-httplib-dev libqrencode-dev libzint-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool fontconfig fonts-dejavu-core fonts-liberation
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_if_needed apt-get update -q
  sudo_if_needed apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Embedded Firebird opens a database file exclusively in its default mode; the till, its
# companion programs and the tests share the files, so every process runs the engine in
# SuperClassic mode, which coordinates through the lock files instead.
fbconf=/etc/firebird/3.0/firebird.conf
if ! grep -qE '^\s*ServerMode\s*=\s*SuperClassic' "$fbconf"; then
  sudo_if_needed sed -i -E '/^\s*ServerMode\s*=/d' "$fbconf"
  echo 'ServerMode = SuperClassic' | sudo_if_needed tee -a "$fbconf" >/dev/null
fi
