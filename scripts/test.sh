#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, with a private MariaDB server
# for the tests that need the server database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

work=$(mktemp -d /tmp/balcora-test.XXXXXX)
trap '"$root/scripts/mariadb.sh" stop "$work/mariadb"; rm -rf "$work"' EXIT
eval "$("$root/scripts/mariadb.sh" start "$work/mariadb")"
export BALCORA_TEST_TMP=$work
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
