#!/usr/bin/env bash
# Installs what is missing, builds, starts the share server on loopback and runs the app:
# in a window where there is a display, otherwise the headless tour, writing one
# screenshot per screen.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages

cmake --preset dev >/dev/null
cmake --build --preset dev --target lumesca lumesca-share-server
app=build/dev/lumesca
server=build/dev/server/lumesca-share-server
outbox=${LUMESCA_OUTBOX:-build/outbox}

# Asking for the help only prints it: no share server, no tour.
for arg in "$@"; do
  case "$arg" in --help | -h) exec "$app" "$@" ;; esac
done

# The app's default share host is 127.0.0.1:8765: shared palettes land in the outbox.
server_pid=
if (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then
  echo "Something already listens on 127.0.0.1:8765; using it as the share server."
else
  mkdir -p "$outbox"
  "$server" --listen 127.0.0.1:8765 --outbox "$outbox" 2>>build/share-server.log &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  echo "Share server on 127.0.0.1:8765: shared palettes land in $outbox/new/ (log: build/share-server.log)"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$app" "$@"
  exit
fi
out=${LUMESCA_TOUR_DIR:-build/tour}
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$app" --tour "$out" --scale 2 "$@"
echo "No display: the headless tour wrote its screenshots to $out/"
