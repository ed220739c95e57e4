#!/usr/bin/env bash
# Configures and builds the till in build/ (Release with debug info), through ccache: every
# target, or only the targets named (scripts/build.sh balcora: the program and what it needs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# One cache outside the clone, and paths made relative to the clone, so that every fresh
# clone (CI clones into a new folder each time) hits the same warm cache.
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/balcora-ccache}
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
mkdir -p "$CCACHE_DIR" 2>/dev/null || { export CCACHE_DIR=$HOME/.cache/balcora-ccache; mkdir -p "$CCACHE_DIR"; }

build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  # Units in batches: a build from an empty cache takes about half the time (BALCORA_UNIDADE=OFF
  # compiles each unit on its own, which suits a developer changing one file at a time).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DBALCORA_UNIDADE="${BALCORA_UNIDADE:-ON}"
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" ${1:+--target "$@"}
