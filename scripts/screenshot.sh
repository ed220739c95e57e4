#!/usr/bin/env bash
# Makes docs/venda.png, the README's picture of the sale screen, from the real program: the
# test of the demo's sale (its own X server, real keys) photographs the screen once the first
# item shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" -j "${JOBS:-3}" --target app_tests
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
BALCORA_TEST_TMP=$tmp QT_QPA_PLATFORM=offscreen BALCORA_CAPTURA=$root/docs/venda.png \
  "$build/app/app_tests" --gtest_filter='ProgramaDemo.TheReadmeKeys*'
echo "docs/venda.png written"
