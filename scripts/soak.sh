#!/usr/bin/env bash
# The soak with faults (not part of ./test.sh: it runs for minutes). Starts a PostgreSQL cluster,
# three zubra-server instances on it behind HAProxy (the configuration of docs/operations.md),
# and simulated dealers and representatives (build/bench/soak_driver) that search, fill baskets,
# order and read orders and statements through the balancer. Meanwhile it kills one instance with
# SIGKILL every minute and starts it again, and restarts PostgreSQL once. At the end: every
# acknowledged order is there exactly once with all its lines (an unanswered one at most once,
# whole), no order without lines, and the memory of each instance after its first minute does
# not grow; it prints calls per second, p50/p99 per call kind, errors by kind and the checks.
# Usage: scripts/soak.sh [--minutes M] [--clients N]     (defaults 6 and 12; needs a build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
minutes=6
clients=12
while (($#)); do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    *) echo "usage: $0 [--minutes M] [--clients N]" >&2; exit 2 ;;
  esac
done
build=${ZUBRA_BUILD_DIR:-build}
server="$root/$build/server/zubra-server"
driver="$root/$build/bench/soak_driver"
[[ -x "$server" && -x "$driver" ]] || { echo "soak: build first (cmake --build $build --target zubra-server soak_driver)" >&2; exit 2; }
haproxy=$(command -v haproxy || echo /usr/sbin/haproxy)

work=$(mktemp -d /tmp/zubra-soak.XXXXXX)
export ZUBRA_PG_STATE="$work/pg.state"
pids=()
haproxy_pid=""
cleanup() {
  for p in "${pids[@]}" $haproxy_pid; do kill -9 "$p" 2>/dev/null || true; done
  "$root/scripts/pg-cluster.sh" stop || true
  echo "soak: logs in $work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

eval "$("$root/scripts/pg-cluster.sh" start)"
db=$ZUBRA_TEST_PG
# shellcheck disable=SC1090
source "$ZUBRA_PG_STATE"

ports=("$(free_port)" "$(free_port)" "$(free_port)")
# Starts instance i (as systemd's Restart=on-failure would: again when it ends before listening,
# for instance while PostgreSQL restarts).
start_instance() { # index seed
  local i=$1 seed=$2 try
  for try in 1 2 3 4 5; do
    : >"$work/instance$i.out"
    "$server" --db "$db" --port "${ports[$i]}" --web-port 0 --bind 127.0.0.1 --seed "$seed" --quiet \
      >>"$work/instance$i.out" 2>>"$work/instance$i.log" &
    pids[$i]=$!
    for _ in $(seq 600); do
      grep -q "listening on port ${ports[$i]}" "$work/instance$i.out" 2>/dev/null && return 0
      kill -0 "${pids[$i]}" 2>/dev/null || break
      sleep 0.1
    done
    sleep 2
  done
  echo "soak: instance $i did not start" >&2
  return 1
}
start_instance 0 demo
start_instance 1 none
start_instance 2 none
started=("$(date +%s)" "$(date +%s)" "$(date +%s)")

front=$(free_port)
cat >"$work/haproxy.cfg" <<CFG
global
  maxconn 512
defaults
  mode http
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  retries 3
  option redispatch 1
  retry-on conn-failure 503
listen zubra_api
  bind 127.0.0.1:$front
  balance roundrobin
  option httpchk GET /datasnap/rest/health
  default-server inter 200ms fall 1 rise 2
  server i0 127.0.0.1:${ports[0]} check
  server i1 127.0.0.1:${ports[1]} check
  server i2 127.0.0.1:${ports[2]} check
CFG
"$haproxy" -f "$work/haproxy.cfg" -db >"$work/haproxy.log" 2>&1 &
haproxy_pid=$!
sleep 1

seconds=$((minutes * 60))
"$driver" run --host 127.0.0.1 --port "$front" --out "$work/orders.txt" --clients "$clients" --seconds "$seconds" \
  >"$work/driver.txt" 2>"$work/driver.log" &
driver_pid=$!

# Faults and memory: every 10 s the resident memory of each instance ("second-of-its-life kB");
# every minute one instance killed and started again; PostgreSQL restarted once, half-way.
: >"$work/memory.txt"
kills=0
pg_restarted=0
t0=$(date +%s)
while kill -0 "$driver_pid" 2>/dev/null; do
  sleep 10
  now=$(date +%s)
  for i in 0 1 2; do
    rss=$(ps -o rss= -p "${pids[$i]}" 2>/dev/null | tr -d ' ' || true)
    [[ -n "$rss" ]] && echo "$i $kills $((now - started[i])) $rss" >>"$work/memory.txt"
  done
  elapsed=$((now - t0))
  if ((elapsed >= (kills + 1) * 60 && elapsed < seconds - 20)); then
    i=$((kills % 3))
    kill -9 "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
    echo "soak: killed instance $i at ${elapsed}s" | tee -a "$work/faults.txt"
    start_instance "$i" none
    started[i]=$(date +%s)
    kills=$((kills + 1))
  fi
  # Half-way, between two kills.
  if ((pg_restarted == 0 && elapsed >= seconds / 2 && elapsed % 60 >= 25 && elapsed % 60 <= 45)); then
    runuser -u postgres -- "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)/pg_ctl" -D "$PG_DIR" -m fast -w restart >/dev/null 2>&1 ||
      echo "soak: PostgreSQL restart failed" >&2
    echo "soak: restarted PostgreSQL at ${elapsed}s" | tee -a "$work/faults.txt"
    pg_restarted=1
  fi
done
wait "$driver_pid" || true

echo
cat "$work/driver.txt"
sort "$work/driver.log" | uniq -c | sort -rn | head -5
echo
status=0
"$driver" check --db "$db" --out "$work/orders.txt" || status=1

# Memory: for every life of an instance, its resident memory after the first minute compared with
# its last sample (growth over a quarter is reported as growing).
python3 - "$work/memory.txt" <<'PY' || status=1
import sys
samples = {}
for line in open(sys.argv[1]):
    i, kills, age, rss = map(int, line.split())
    samples.setdefault(i, []).append((age, rss))
bad = 0
for i, points in sorted(samples.items()):
    # Split into lives: the age falls when the instance was started again.
    life, lives_of = [], []
    for age, rss in points:
        if life and age < life[-1][0]:
            lives_of.append(life); life = []
        life.append((age, rss))
    lives_of.append(life)
    for n, l in enumerate(lives_of):
        settled = [r for a, r in l if a >= 60]
        if len(settled) < 2:
            continue
        growth = (settled[-1] - settled[0]) / settled[0]
        verdict = "growing" if growth > 0.25 else "steady"
        bad += verdict == "growing"
        print("memory: instance %d life %d: %d kB after its first minute, %d kB at its end (%+.0f%%): %s"
              % (i, n, settled[0], settled[-1], 100 * growth, verdict))
sys.exit(1 if bad else 0)
PY
cat "$work/faults.txt"
if ((status == 0)); then echo "soak: all checks passed"; else echo "soak: CHECKS FAILED"; fi
exit $status
