#!/usr/bin/env bash
# Builds everything and runs every test. Usage: ./test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")"

./scripts/bootstrap.sh

build_dir=${ZUBRA_BUILD_DIR:-build}
# Let ccache share its results between checkouts in different folders.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
jobs=$(nproc)
cmake --build "$build_dir" -j "$jobs"
# The Debian packages of the server and the client, into the build folder (the package test
# checks them).
(cd "$build_dir" && cpack -G DEB >/dev/null)

export QT_QPA_PLATFORM=offscreen
export ZUBRA_SOURCE_DIR=$PWD

# A temporary PostgreSQL cluster for the server tests that run against PostgreSQL.
root=$PWD
if [[ -x scripts/pg-cluster.sh ]]; then
  eval "$(scripts/pg-cluster.sh start)"
  trap '"$root/scripts/pg-cluster.sh" stop' EXIT
fi

cd "$build_dir"
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 "$@" || status=$?
exit "$status"
