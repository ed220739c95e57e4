#!/usr/bin/env bash
# Starts (start DIR) or stops (stop DIR) a private MariaDB server for the tests: its own data
# folder, socket and loopback port, so that a system server on 3306 is never touched.
# On start it prints the lines to export: BALCORA_MYSQL_HOST, _PORT, _USER, _PASSWORD, _SOCKET.
# With BALCORA_MYSQL_PADRAO=1 the server keeps its own defaults, as a store installs it
# (lower_case_table_names=0 on Linux, the default sql_mode, latin1), where the till refuses to
# work and says what to set; the tests that need the server then expect that refusal and skip.
# With BALCORA_MYSQL_PADRAO=2 it keeps them but for the one setting docs/installation.md asks of
# a store, lower_case_table_names=1: the tests run on the server's strict default sql_mode.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  port=${BALCORA_MYSQL_PORT:-$(( 34000 + RANDOM % 2000 ))}
  user=$(id -un)
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
  fi
  # lower_case_table_names: the till writes the same table as ENVREC and envrec, and refuses
  # a server that tells them apart. An empty sql_mode: the till sets it for its own sessions,
  # this one is for the tests' own statements.
  configuracao=(--lower_case_table_names=1 --sql-mode='' --character-set-server=utf8mb4)
  case "${BALCORA_MYSQL_PADRAO:-0}" in
  1) configuracao=() ;;
  2) configuracao=(--lower_case_table_names=1) ;;
  esac
  mariadbd --no-defaults --datadir="$dir/data" --user="$user" \
    --socket="$dir/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    ${configuracao[@]+"${configuracao[@]}"} --skip-log-bin \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot -e \
        "CREATE USER IF NOT EXISTS 'balcora'@'127.0.0.1' IDENTIFIED BY 'balcora';
         GRANT ALL ON *.* TO 'balcora'@'127.0.0.1' WITH GRANT OPTION; FLUSH PRIVILEGES;"
      echo "export BALCORA_MYSQL_HOST=127.0.0.1"
      echo "export BALCORA_MYSQL_PORT=$port"
      echo "export BALCORA_MYSQL_USER=balcora"
      echo "export BALCORA_MYSQL_PASSWORD=balcora"
      echo "export BALCORA_MYSQL_SOCKET=$dir/mysqld.sock"
      exit 0
    fi
    sleep 0.2
  done
  echo "MariaDB did not start; see $dir/error.log" >&2
  cat "$dir/error.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/mysqld.pid" ]; then
    kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
    for _ in $(seq 1 50); do [ -f "$dir/mysqld.pid" ] || break; sleep 0.2; done
  fi
  ;;
esac
