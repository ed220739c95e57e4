#!/usr/bin/env bash
# Installs everything the till needs to build, run and test on a fresh Debian machine.
# Safe to run again: apt-get skips what is installed and the Firebird setting is only written once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6serialport6
  libqt6sql6-ibase libqt6sql6-mysql qt6-image-formats-plugins
  libxcb1-dev libxtst-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev
  mariadb-server mariadb-client
  libcurl4-openssl-dev libicu-dev libxml2-dev libxmlsec1-dev libssl-dev
  nlohmann-json3-dev libcpp-httplib-dev libqrencode-dev libzint-dev xmlsec1 libxlsxwriter-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev zbar-tools poppler-utils
  xvfb xauth fontconfig fonts-dejavu-core fonts-liberation openssl libfaketime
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

# The S3-compatible object store the bucket tests run against (npm package s3rver), kept in
# the project's cache folder outside the clone so that every fresh clone finds it installed.
s3rver_version=3.7.1
cache=${BALCORA_CACHE:-/var/cache/balcora}
mkdir -p "$cache" 2>/dev/null || cache=$HOME/.cache/balcora
s3rver_dir=$cache/s3rver-$s3rver_version
if [ ! -x "$s3rver_dir/node_modules/.bin/s3rver" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    sudo_if_needed apt-get update -q
    sudo_if_needed apt-get install -y -q --no-install-recommends nodejs npm
  fi
  mkdir -p "$s3rver_dir"
  npm install --prefix "$s3rver_dir" --no-audit --no-fund --loglevel=error \
    "s3rver@$s3rver_version" >/dev/null ||
    echo "s3rver could not be installed: the bucket tests will skip" >&2
fi
