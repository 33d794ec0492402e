#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the tests.
#   eval "$(scripts/pg-cluster.sh start)"   prints exports of ZUBRA_TEST_PG (a connection URL)
#   scripts/pg-cluster.sh stop              stops it and removes its files
# The cluster runs as the postgres user (PostgreSQL refuses to run as root) on a free port.
set -euo pipefail

state_file=${ZUBRA_PG_STATE:-/tmp/zubra-test-pg.state}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

as_postgres() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  elif [[ $(id -un) == postgres ]]; then
    "$@"
  else
    sudo -u postgres "$@"
  fi
}

stop() {
  [[ -f "$state_file" ]] || return 0
  # shellcheck disable=SC1090
  source "$state_file"
  as_postgres "$bin/pg_ctl" -D "$PG_DIR" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$(dirname "$PG_DIR")" "$state_file"
}

start() {
  stop
  [[ -n "$bin" ]] || { echo "echo 'pg-cluster: PostgreSQL is not installed' >&2"; return 0; }
  local dir port
  dir=$(mktemp -d /tmp/zubra-pg.XXXXXX)
  chown postgres: "$dir" 2>/dev/null || true
  chmod 700 "$dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  as_postgres "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
  as_postgres "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qc "CREATE DATABASE zubra_test" >/dev/null
  printf 'PG_DIR=%q\n' "$dir/data" >"$state_file"
  echo "export ZUBRA_TEST_PG='postgresql://postgres@127.0.0.1:$port/zubra_test'"
  echo "export ZUBRA_TEST_PG_ADMIN='postgresql://postgres@127.0.0.1:$port/postgres'"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
