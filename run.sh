#!/usr/bin/env bash
# Installs what is missing, builds, and runs the app: in a window where there is a
# display, otherwise the headless tour, writing one screenshot per screen.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages

cmake --preset dev >/dev/null
cmake --build --preset dev --target lumesca
app=build/dev/lumesca

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
out=${LUMESCA_TOUR_DIR:-build/tour}
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$app" --tour "$out" --scale 2 "$@"
echo "No display: the headless tour wrote its screenshots to $out/"
