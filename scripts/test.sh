#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, with a private MariaDB server
# for the tests that need the server database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
inicio=$(date +%s)
"$root/scripts/setup.sh"
montado=$(date +%s)
"$root/scripts/build.sh"
construido=$(date +%s)

work=$(mktemp -d /tmp/balcora-test.XXXXXX)
s3rver_pid=
para() {
  "$root/scripts/mariadb.sh" stop "$work/mariadb"
  if [ -n "$s3rver_pid" ]; then kill "$s3rver_pid" 2>/dev/null || true; wait "$s3rver_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap para EXIT
eval "$("$root/scripts/mariadb.sh" start "$work/mariadb")"

# The object store of the bucket tests (s3rver, installed by setup.sh into the project's cache
# folder); without it those tests skip. It takes a free port and says which one.
s3rver=
for cache in "${BALCORA_CACHE:-/var/cache/balcora}" "$HOME/.cache/balcora"; do
  if [ -x "$cache/s3rver-3.7.1/node_modules/.bin/s3rver" ]; then
    s3rver=$cache/s3rver-3.7.1/node_modules/.bin/s3rver
    break
  fi
done
if [ -n "$s3rver" ]; then
  mkdir -p "$work/s3rver"
  "$s3rver" -a 127.0.0.1 -p 0 -d "$work/s3rver" --silent \
    --configure-bucket morzan-xml --configure-bucket morzan-app >"$work/s3rver.log" 2>&1 &
  s3rver_pid=$!
  for _ in $(seq 1 100); do
    port=$(sed -n 's/.*listening on [0-9.]*:\([0-9][0-9]*\).*/\1/p' "$work/s3rver.log" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -n "$port" ]; then
    export BALCORA_S3_ENDERECO=http://127.0.0.1:$port
    export BALCORA_S3_CHAVE=S3RVER
    export BALCORA_S3_SEGREDO=S3RVER
  else
    echo "s3rver did not start; the bucket tests will skip:" >&2
    cat "$work/s3rver.log" >&2 || true
  fi
fi
export BALCORA_TEST_TMP=$work
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# How long each part took, printed last whatever the outcome.
tempos() {
  local fim
  fim=$(env -u LD_PRELOAD -u FAKETIME date +%s) # the machine's clock, under BALCORA_MEIANOITE too
  printf 'Times: set-up %d s, build %d s, tests %d s, in all %d s (%s cores, JOBS=%s)\n' \
    $((montado - inicio)) $((construido - montado)) $((fim - construido)) $((fim - inicio)) \
    "$(nproc)" "${JOBS:-$(nproc)}"
}

# BALCORA_MEIANOITE=N: every test process reads the calendar N seconds before the coming
# midnight as CTest starts (libfaketime, one offset all of them share), so the run crosses
# midnight N seconds in. The monotonic clock, which the till's waits and Qt's timers go by,
# keeps the machine's pace; so do the servers, where the till writes its own dates.
if [ -n "${BALCORA_MEIANOITE:-}" ]; then
  faketime=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$' | head -1)
  if [ -z "$faketime" ]; then
    echo "BALCORA_MEIANOITE needs libfaketime (scripts/setup.sh installs it)" >&2
    exit 1
  fi
  agora=$(date +%s)
  meianoite=$(date -d 'tomorrow 00:00' +%s)
  export LD_PRELOAD=$faketime${LD_PRELOAD:+:$LD_PRELOAD}
  FAKETIME=$(printf '%+ds' $((meianoite - agora - BALCORA_MEIANOITE)))
  export FAKETIME FAKETIME_DONT_FAKE_MONOTONIC=1
  echo "The clock reads $(date '+%F %T') (midnight in $BALCORA_MEIANOITE s)"
fi

cd "${BUILD_DIR:-$root/build}"
set +e
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@" 2>&1 | tee "$work/ctest.log"
resultado=${PIPESTATUS[0]}
set -e
tempos
# CTest's count again, as the last line: "N passed, N failed".
sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \1/p' "$work/ctest.log" |
  while read -r total falhas; do echo "$((total - falhas)) passed, $falhas failed"; done
exit "$resultado"
