#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh          the short tiers (what CI runs)
#   ./test.sh --long   the long tiers as well
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages

preset=dev
[ -n "${CI:-}" ] && preset=ci
tier=(-LE long)
[ "${1:-}" = "--long" ] && tier=()

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "${tier[@]}"
