#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh          the short tiers (what CI runs)
#   ./test.sh --long   the long tiers as well
# then cross-builds for arm64 and runs the tests that fit under emulation there.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages
ensure_cross_packages

preset=dev
[ -n "${CI:-}" ] && preset=ci
tier=(-LE long)
[ "${1:-}" = "--long" ] && tier=()

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "${tier[@]}"

# The monkey again with AddressSanitizer and UndefinedBehaviorSanitizer, its long tier too
# with --long: any report fails.
monkeys=(monkey_test)
[ "${1:-}" = "--long" ] && monkeys+=(monkey_long_test)
cmake --preset asan >/dev/null
cmake --build --preset asan --target "${monkeys[@]}"
LSAN_OPTIONS="suppressions=$PWD/tests/support/sanitizer_leaks.supp" \
  ctest --preset asan -j "$(nproc)" -L monkey "${tier[@]}"

# Fuzz tier: every fuzz target replays its corpus, then fuzzes for a minute (ten in --long).
fuzz_seconds=60
[ "${1:-}" = "--long" ] && fuzz_seconds=600
fuzz_status=0
fuzz/run.sh "$fuzz_seconds" || fuzz_status=$?
if [ "$fuzz_status" -eq 77 ]; then
  echo "fuzz tier skipped: clang++ with libFuzzer is not installed"
elif [ "$fuzz_status" -ne 0 ]; then
  exit "$fuzz_status"
fi

# arm64: the cross build, and the tests that fit under emulation (label "emulated") on
# qemu-user.
cmake --preset arm64 >/dev/null
cmake --build --preset arm64
ctest --preset arm64 -j "$(nproc)"
