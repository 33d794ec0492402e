#!/usr/bin/env bash
# Builds the plain C++ core for 64-bit Windows with mingw-w64 and runs its tests under Wine,
# headless: common/, platform/ (identity, folders, shell) and remote/'s core, with the same
# CMake files and test sources as the Linux build.
#
# Usage: scripts/windows-check.sh [BUILD_DIR]      (default: build-windows)
# Exits 77 when the cross compiler or Wine is missing (scripts/bootstrap.sh installs both);
# ./test.sh runs this script as the ctest test "windows_check".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build-windows}")
jobs=${ZUBRA_WINDOWS_JOBS:-$(nproc)}

say() { echo "windows-check: $*"; }

first_of() {
  local candidate
  for candidate in "$@"; do
    if [[ -x "$candidate" ]]; then
      echo "$candidate"
      return 0
    fi
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}

cxx=$(first_of x86_64-w64-mingw32-g++-posix) || {
  say "x86_64-w64-mingw32-g++-posix not installed (g++-mingw-w64-x86-64-posix); skipped"
  exit 77
}
wine=$(first_of /usr/lib/wine/wine64 wine64) || {
  say "wine64 not installed; skipped"
  exit 77
}
wineserver=$(first_of /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver wineserver) || {
  say "wineserver not found; skipped"
  exit 77
}

cat <<'EOF'
windows-check: built for Windows and tested under Wine: common/, platform/, remote/'s core
windows-check: (catalogue, records, data packets, Authorization header).
windows-check: left out, for want of a mingw-w64 build of their libraries in Debian 12:
windows-check:   remote/ wire form, HTTP transport, connection and method proxy: simdjson, OpenSSL
windows-check:   server/: SQLite, SOCI, PostgreSQL, cairo and pango, libsodium, OpenSSL
windows-check:   the Qt client (client/, window/, subject folders): Qt 6 for Windows
EOF

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=1
# Wine quiet, without a display, without the .NET and HTML engines it would offer to install,
# in a prefix of the build folder's own (the toolchain file gives the tests the same settings).
export WINEDEBUG=-all WINEPREFIX="$build_dir/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY

started=$(date +%s)
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZUBRA_CORE_ONLY=ON >/dev/null
fi

# One Wine server for the whole run, with Wine's own service processes started once, their
# output not tied to ours: a test program that started them itself would leave them holding
# its output for seconds after it ends. The server stays at most half an hour after the last
# program, and is ended as soon as this script ends.
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
trap 'exit 130' INT TERM
stop_wine
mkdir -p "$WINEPREFIX"
wine_started=$(date +%s)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  # A new prefix: let Wine finish writing it (it goes on after wineboot returns) before
  # anything runs in it.
  "$wine" wineboot --init >/dev/null 2>&1 </dev/null
  "$wineserver" -w
fi
"$wineserver" -p1800
"$wine" wineboot >/dev/null 2>&1 </dev/null
wine_ready=$(date +%s)
say "Wine ready in $((wine_ready - wine_started)) s ($("$wine" --version 2>/dev/null || echo wine))"

cmake --build "$build_dir" -j "$jobs"
built=$(date +%s)

# The programs must run on a bare Windows: no DLL of the compiler's beside them.
for exe in "$build_dir"/tests/*/*.exe; do
  if x86_64-w64-mingw32-objdump -p "$exe" | grep -Ei 'DLL Name: lib(stdc\+\+|gcc_s|winpthread)' >/dev/null; then
    say "$(basename "$exe") needs a DLL of the compiler's run-time"
    exit 1
  fi
done

status=0
(cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=$?
finished=$(date +%s)
say "build $((built - started - (wine_ready - wine_started))) s, Wine start $((wine_ready - wine_started)) s, tests $((finished - built)) s, all $((finished - started)) s"
exit "$status"
