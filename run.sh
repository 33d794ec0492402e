#!/usr/bin/env bash
# Builds the program and runs it against a local server on its demo database.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/bootstrap.sh

build_dir=${ZUBRA_BUILD_DIR:-build}
# Let ccache share its results between checkouts in different folders.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j "$(nproc)" --target zubra-b2b zubra-server

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no graphical display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Start it from a desktop session, or under a virtual display: xvfb-run ./run.sh" >&2
  exit 1
fi

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/zubra-server
mkdir -p "$data_dir"
port=${ZUBRA_SERVER_PORT:-9090}
web_port=${ZUBRA_WEB_PORT:-8080}
office_port=${ZUBRA_OFFICE_PORT:-8090}

"$build_dir/server/zubra-server" --db "sqlite:$data_dir/demo.db" --seed demo \
  --port "$port" --web-port "$web_port" --office-port "$office_port" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

# Wait until the server answers its health check.
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

"$build_dir/window/zubra-b2b" --host 127.0.0.1 --port "$port" \
  --web "http://127.0.0.1:$web_port/" --download-host "127.0.0.1:$web_port" "$@"
