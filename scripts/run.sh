#!/usr/bin/env bash
# Sets up the machine, builds the till and starts it on the installation folder
# (DUVELA_DIR, default ~/duvela). A folder that does not exist yet becomes the demo
# installation (scripts/demo.sh): a store that issues its sales as NFC-e in the homologation
# environment, user G with password S, the cashier CAIXA1 with password 1, a seller, cash and
# a few products.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The program alone, with what it needs: its templates (which scripts/demo.sh copies too),
# icons and schemas; the test programs are left to scripts/test.sh.
"$root/scripts/build.sh" balcora
build=${BUILD_DIR:-$root/build}

duvela=${DUVELA_DIR:-$HOME/duvela}
if [ ! -e "$duvela" ]; then
  BUILD_DIR=$build "$root/scripts/demo.sh" "$duvela"
  echo "Demo installation created in $duvela: log in as G with password S."
fi

export DUVELA_DIR=$duvela
exec "$build/app/balcora" "$@"
