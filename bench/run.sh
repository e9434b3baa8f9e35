#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints "name: value" lines (ratios to a baseline
# measured in the same run, so they hold on a noisy machine).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
ensure_packages
cmake --preset dev >/dev/null
cmake --build --preset dev
for b in build/dev/bench/*_bench; do
  QT_QPA_PLATFORM=offscreen "$b"
done
