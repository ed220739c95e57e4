#!/usr/bin/env bash
# Sets up the machine, builds the till and starts it on the installation folder
# (DUVELA_DIR, default ~/duvela). A folder that does not exist yet becomes the demo
# installation: the template databases the build makes, the main database copied from its
# template and the demo data of scripts/demo.sql (store, user G with password S, the cashier
# CAIXA1 with password 1, a seller, cash and a few products).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

duvela=${DUVELA_DIR:-$HOME/duvela}
if [ ! -e "$duvela" ]; then
  mkdir -p "$duvela.novo"
  cp "$build/schema/modelos/s.fdb" "$build/schema/modelos/s4.fdb" "$build/schema/modelos/snotas.fdb" "$duvela.novo/"
  cp "$duvela.novo/s.fdb" "$duvela.novo/duvel.fdb"
  chmod u+rw "$duvela.novo"/*.fdb
  isql-fb -q -bail -ch UTF8 -user SYSDBA -password masterkey "$duvela.novo/duvel.fdb" -i "$root/scripts/demo.sql"
  # only a complete installation takes the folder's name
  mv "$duvela.novo" "$duvela"
  echo "Demo installation created in $duvela: log in as G with password S."
fi

export DUVELA_DIR=$duvela
exec "$build/app/balcora" "$@"
