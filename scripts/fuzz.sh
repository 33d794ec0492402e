#!/usr/bin/env bash
# Fuzzes the call decoder, the answer decoder and the HTTP request path with libFuzzer.
# Builds the targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, writes the seed corpora (a real call of every method, the demo server's answer to
# it, the same call as an HTTP request), then runs the targets one after the other, each for the
# given time, at the lowest priority. Findings land in build-fuzz/artifacts/<target>/; a summary
# line per target (executions, corpus, findings) ends the output.
#
# Usage: scripts/fuzz.sh [--seconds N] [--targets "calldecoder answerdecoder httprequest"] [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
targets="calldecoder answerdecoder httprequest"
build_only=0
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# clang and its libFuzzer and sanitizer runtimes, and llvm-symbolizer for readable reports.
needed=(clang-14 libclang-rt-14-dev llvm-14)
missing=()
for p in "${needed[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
./scripts/bootstrap.sh

build=build-fuzz
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# UBSan's vptr check is left out: it needs the type information of Debian's SOCI classes, which
# the library does not export.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DZUBRA_FUZZ=ON -DZUBRA_BUILD_CLIENT=OFF -DZUBRA_BUILD_TESTS=OFF -DZUBRA_BUILD_BENCH=OFF >/dev/null
# Two jobs at most: the machine is shared.
nice -n 19 cmake --build "$build" -j 2 --target fuzz_seedcorpus $(for t in $targets; do echo "fuzz_$t"; done)
if ((build_only)); then
  exit 0
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
export ZUBRA_FUZZ_TMP=${ZUBRA_FUZZ_TMP:-/dev/shm}

seeds="$build/seeds"
rm -rf "$seeds"
nice -n 19 "$build/fuzz/fuzz_seedcorpus" "$seeds"

summary=()
for t in $targets; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  echo "fuzz.sh: $t for $seconds s (log $log)"
  status=0
  nice -n 19 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds/$t" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  found=$(find "$artifacts" -type f | wc -l)
  summary+=("$t: $runs executions in $seconds s, corpus $(find "$corpus" -type f | wc -l) inputs, exit $status, findings $found")
done
printf '%s\n' "${summary[@]}"
