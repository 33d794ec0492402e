#!/usr/bin/env bash
# The README's picture of a dealer's pages brought to life by the example files alone: a server on
# a new database made with --seed none, every file of docs/examples/ imported with `admin import`
# in the order of a first load, then the real client on a virtual 1366x768 screen (Xvfb) logged in
# as an example dealer (typed with xdotool) and photographed on its pages: the stock after a
# search, "Önceki Siparişler", "Bakiyeler" and "Cari Ekstre".
#   scripts/examples-screenshot.sh [OUT_FOLDER]     (default docs/screenshots)
# Needs a build (build/server/zubra-server, build/window/zubra-b2b) and xvfb, xdotool, x11-apps,
# netpbm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshots}
dealer=${ZUBRA_EXAMPLE_DEALER:-012}
server=$root/build/server/zubra-server
client=$root/build/window/zubra-b2b
work=$(mktemp -d /tmp/zubra-examples-XXXXXX)
display=:$((90 + RANDOM % 9))
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

db="sqlite:$work/zubra.db"
"$server" --db "$db" --port 0 --web-port 0 --bind 127.0.0.1 --seed none >"$work/server.out" 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do
  grep -q listening "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
read -r port web < <(sed -n 's/.*listening on port \([0-9]*\) web \([0-9]*\).*/\1 \2/p' "$work/server.out")

for kind in reps accounts rep-accounts users cargo delivery parts discounts incoming stock-movements \
  orders orders-update invoices invoice-lines collections statement pictures; do
  file=$root/docs/examples/$kind.csv
  [[ $kind == pictures ]] && file=$root/docs/examples/pictures.zip
  extra=()
  [[ $kind == users ]] && extra=(--passwords "$work/passwords.csv")
  "$server" admin --db "$db" import "$kind" "${extra[@]}" "$file" >/dev/null
done
# The example dealer's initial password: dealer 012 has orders with back-orders and a statement.
password=$(sed -n "s/^BAYİ${dealer};//p" "$work/passwords.csv")

Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
"$client" --host 127.0.0.1 --port "$port" --web "http://127.0.0.1:$web/" --identity "EXAMPLE-PC-$dealer" \
  >"$work/client.log" 2>&1 &
pids+=($!)

# The login dialog takes the keys: the name (the dialog writes capitals), Enter, the password, Enter.
for _ in $(seq 100); do
  xdotool search --onlyvisible --name . >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
xdotool type --delay 50 "bayi$dealer"
xdotool key Return
xdotool type --delay 50 "$password"
xdotool key Return
sleep 5

shot() {
  xwd -root -display "$display" -silent >"$work/shot.xwd"
  xwdtopnm "$work/shot.xwd" 2>/dev/null | pnmtopng >"$out/$1"
}
mkdir -p "$out"
# The stock list after a search, then the pages by their tabs (their places on the 1366x768
# screen of this window).
xdotool mousemove 240 117 click 1
xdotool type --delay 50 "FREN"
xdotool key Return
sleep 3
shot examples-stock.png
for tab in 324,159=examples-previous-orders.png 975,159=examples-back-orders.png \
  455,159=examples-statement.png; do
  place=${tab%%=*}
  xdotool mousemove "${place%,*}" "${place#*,}" click 1
  sleep 3
  shot "${tab#*=}"
done
