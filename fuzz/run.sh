#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build/fuzz, then for each target
# replays its corpus (fuzz/corpus/TARGET) and fuzzes it for SECONDS (default 60), as many
# targets at once as there are cores. Fails on any crash, leak, timeout or failed check.
#   fuzz/run.sh [SECONDS]
# Exits 77 when no clang with libFuzzer is installed. New inputs the fuzzer finds are kept
# in build/fuzz/corpus/TARGET, crashing ones in build/fuzz/artifacts/TARGET.
# Environment: FUZZ_JOBS (targets at once), FUZZ_TARGETS (a subset, space-separated).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;;
esac
all_targets=(form_encoding share_request request_head mail store scene_loader)
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"
build=build/fuzz

# clang-14 on Debian 12; any clang with libFuzzer will do.
cxx=""
for candidate in "${CXX_FUZZ:-}" clang++-14 clang++; do
  [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1 && { cxx="$candidate"; break; }
done
probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
if [ -z "$cxx" ] || ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
    >"$probe_dir/probe.cpp" || ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" \
    -o "$probe_dir/probe" >/dev/null 2>&1; then
  echo "fuzz: skipped, no clang++ with libFuzzer and sanitizers (Debian: clang-14 libclang-rt-14-dev)"
  exit 77
fi

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

jobs="${FUZZ_JOBS:-$(nproc)}"
mkdir -p "$build/logs"
export QT_QPA_PLATFORM=offscreen
# Leaks count as failures, reported with the allocation's stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Replays the corpus file by file, then fuzzes; the log is build/fuzz/logs/TARGET.log.
run_target() {
  local target="$1" bin="$build/fuzz_$1" log="$build/logs/$1.log"
  local work="$build/corpus/$1" artifacts="$build/artifacts/$1/"
  mkdir -p "$work" "$artifacts"
  local options=(-timeout=10 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1
                 -artifact_prefix="$artifacts")
  [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
  {
    echo "== replay"
    "$bin" "${options[@]}" fuzz/corpus/"$target"/* &&
    echo "== fuzz $seconds s" &&
    "$bin" "${options[@]}" -max_total_time="$seconds" "$work" "fuzz/corpus/$target"
  } >"$log" 2>&1
}

# One line per target: executions, coverage, corpus size, result.
report() {
  local target="$1" status="$2" log="$build/logs/$1.log"
  local runs cov
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  cov="$(grep -Eo '^#[0-9]+[[:space:]]+DONE[[:space:]]+cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1 |
         sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+)/cov \1, features \2, corpus \3/' || true)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ok, ${runs:-0} runs in ${seconds} s, ${cov:-no stats}"
  else
    echo "fuzz $target: FAILED (status $status), log $log"
    grep -E 'ERROR: |SUMMARY: |check failed|Test unit written|runtime error' "$log" | head -20 | sed 's/^/  /'
  fi
}

failed=0
declare -A pid_of=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
  pid_of[$target]=$!
done
for target in "${targets[@]}"; do
  status=0
  wait "${pid_of[$target]}" || status=$?
  report "$target" "$status"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"
