#!/usr/bin/env bash
# Kill test: an acknowledged order survives the server's sudden death, and no order is stored in
# part. For each database (SQLite, and PostgreSQL when ZUBRA_TEST_PG_ADMIN names a server, as
# ./test.sh exports it): starts the real zubra-server on a fresh demo database, lets concurrent
# dealers order through the real client proxy (order_kill_driver run), kills the server with
# SIGKILL in the middle of their orders, restarts it on the same database and checks every order
# (order_kill_driver check). Bounded in time: ordering stops after 30 s at the latest.
#
# Usage: scripts/kill-test.sh [--server BIN] [--driver BIN] [--clients N] [--orders N] [sqlite] [postgresql]
#   --orders N   acknowledged orders to wait for before the kill (default 40)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server=${ZUBRA_SERVER_BINARY:-$root/build/server/zubra-server}
driver=$root/build/tests/server/order_kill_driver
clients=8
orders=40
kinds=()
while (($#)); do
  case "$1" in
    --server) server=$2; shift 2 ;;
    --driver) driver=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --orders) orders=$2; shift 2 ;;
    sqlite | postgresql) kinds+=("$1"); shift ;;
    *) echo "kill-test: unknown argument $1" >&2; exit 2 ;;
  esac
done
((${#kinds[@]})) || kinds=(sqlite postgresql)

work=$(mktemp -d /tmp/zubra-kill.XXXXXX)
server_pid=""
driver_pid=""
pg_db=""
cleanup() {
  [[ -n $server_pid ]] && kill -9 "$server_pid" 2>/dev/null
  [[ -n $driver_pid ]] && kill -9 "$driver_pid" 2>/dev/null
  if [[ -n $pg_db ]]; then
    psql -q "$ZUBRA_TEST_PG_ADMIN" -c "DROP DATABASE IF EXISTS $pg_db WITH (FORCE)" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on database $1 (seed $2) on free loopback ports; its standard error goes to
# $log. Sets server_pid and api_port.
start_server() {
  # A fresh file: the shell truncates it only once the new process runs, and reading the old
  # one would give the port of the server that was killed.
  rm -f "$work/listening"
  "$server" --db "$1" --seed "$2" --port 0 --web-port 0 --bind 127.0.0.1 >"$work/listening" 2>>"$log" &
  server_pid=$!
  for _ in $(seq 1 1200); do
    if grep -qs "listening on port" "$work/listening"; then
      api_port=$(sed -n 's/.*listening on port \([0-9]*\) web.*/\1/p' "$work/listening")
      return 0
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "kill-test: the server stopped before listening:" >&2
      cat "$log" >&2
      server_pid=""
      return 1
    fi
    sleep 0.1
  done
  echo "kill-test: the server did not start within 120 s" >&2
  return 1
}

acknowledged() {
  grep -c '^SiparisKaydet 200 ' "$log" || true
}

run() {
  local kind=$1 db
  log=$work/$kind.log
  if [[ $kind == postgresql ]]; then
    if [[ -z ${ZUBRA_TEST_PG_ADMIN:-} ]]; then
      echo "kill-test postgresql: skipped (ZUBRA_TEST_PG_ADMIN is not set)"
      return 0
    fi
    pg_db=zubra_kill_$$
    psql -q -v ON_ERROR_STOP=1 "$ZUBRA_TEST_PG_ADMIN" -c "CREATE DATABASE $pg_db" >/dev/null || return 1
    # The admin URL with its database name replaced.
    db=$(sed -E "s#^(postgresql://[^/]*)/[^?]*#\1/$pg_db#" <<<"$ZUBRA_TEST_PG_ADMIN")
  else
    db=sqlite:$work/kill.db
  fi

  start_server "$db" demo || return 1
  "$driver" run --host 127.0.0.1 --port "$api_port" --out "$work/$kind.orders" --clients "$clients" \
    --seconds 30 &
  driver_pid=$!
  # Kill once enough orders went through, at a moment that falls among the orders in flight.
  while (($(acknowledged) < orders)) && kill -0 "$driver_pid" 2>/dev/null; do
    sleep 0.05
  done
  sleep "0.$((RANDOM % 10))"
  kill -9 "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  echo "kill-test $kind: killed the server after $(acknowledged) acknowledged orders"
  local status=0
  wait "$driver_pid" || status=$?
  driver_pid=""
  if ((status != 0)); then
    echo "kill-test $kind: the ordering clients failed before the kill" >&2
    return 1
  fi

  start_server "$db" none || return 1
  "$driver" check --db "$db" --out "$work/$kind.orders" --host 127.0.0.1 --port "$api_port" || status=$?
  kill -TERM "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  if [[ -n $pg_db ]]; then
    psql -q "$ZUBRA_TEST_PG_ADMIN" -c "DROP DATABASE IF EXISTS $pg_db WITH (FORCE)" >/dev/null 2>&1 || true
    pg_db=""
  fi
  if ((status != 0)); then
    echo "kill-test $kind: FAILED; the server's log:" >&2
    tail -n 50 "$log" >&2
    return 1
  fi
  echo "kill-test $kind: passed"
}

failed=0
for kind in "${kinds[@]}"; do
  run "$kind" || failed=1
done
exit "$failed"
