#!/usr/bin/env bash
# Sets up the machine, builds the till and starts it on the installation folder
# (DUVELA_DIR, default ~/duvela), which it creates with an empty database when absent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/app/balcora" "$@"
