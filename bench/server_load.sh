#!/usr/bin/env bash
# The share server under load and abuse, on loopback: wrk at about the configured client
# rate limit and far above it, 500 connections at once, slow-header, slow-body and idle
# clients, every injection, oversize and framing case once, and eight connections sending
# 60 MB of headers each (bench/server_abuse.py). Prints
# "name: value" lines; fails when the server dies, a case or a delivered mail is not as
# expected, or the server grows by more than LUMESCA_RSS_GROWTH_KIB (default 20480).
#   bench/server_load.sh            builds the server with the dev preset first
#   LUMESCA_SHARE_SERVER=PATH bench/server_load.sh
#   LUMESCA_SHARE_DELIVERY=spool bench/server_load.sh
# The last delivers through the spool (fsync of each mail and its directory before the
# answer) to a local SMTP sink (tests/server/smtp_sink.py) and runs the two wrk phases only;
# the default delivers into an outbox and runs every phase.
# Takes about a minute; every phase stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

rate=50            # client_rate_limit per 1 s window
duration=10        # seconds of each wrk phase
server="${LUMESCA_SHARE_SERVER:-}"
delivery="${LUMESCA_SHARE_DELIVERY:-outbox}"
if [ -z "$server" ]; then
  source tools/deps.sh
  ensure_packages
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target lumesca-share-server >/dev/null
  server=build/dev/server/lumesca-share-server
fi
command -v wrk >/dev/null || { echo "server_load: wrk is not installed (Debian: wrk)" >&2; exit 2; }

work="$(mktemp -d)"
server_pid=""
sink_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$sink_pid" ] && kill -0 "$sink_pid" 2>/dev/null; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

delivery_settings="delivery = outbox
outbox = $work/outbox"
if [ "$delivery" = spool ]; then
  mkdir "$work/relay"
  mkfifo "$work/sink-input"
  /usr/bin/python3 tests/server/smtp_sink.py "$work/relay" <"$work/sink-input" >"$work/sink.out" &
  sink_pid=$!
  exec 3>"$work/sink-input"  # the sink runs until this closes
  for _ in $(seq 50); do grep -q READY "$work/sink.out" && break; sleep 0.1; done
  sink_port="$(sed -n 's/^READY //p' "$work/sink.out")"
  [ -n "$sink_port" ] || { echo "server_load: the SMTP sink did not start" >&2; exit 1; }
  delivery_settings="delivery = smtp
smtp_host = 127.0.0.1
smtp_port = $sink_port
spool = $work/spool
sender = bench@lumesca.example
smtp_helo_name = bench.lumesca.example"
fi

cat >"$work/server.conf" <<CONF
listen = 127.0.0.1:0
$delivery_settings
client_rate_limit = $rate
client_rate_window_seconds = 1
recipient_rate_limit = 1000000
recipient_rate_window_seconds = 1
max_connections = 32
read_timeout_ms = 1500
request_timeout_ms = 3000
write_timeout_ms = 2000
# The bench's palettes are made up, their links on one host.
allow_other_palettes = true
shop_hosts = www.lumesca.example
CONF

"$server" --config "$work/server.conf" 2>"$work/server.log" &
server_pid=$!
port=""
for _ in $(seq 50); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")"
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "server_load: the server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/tools/email_makeup_list.php"

proc() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$server_pid/status"; }
fds() { find "/proc/$server_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }

# One wrk phase: NAME CONNECTIONS THREADS DELAY_MS; prints its figures.
load() {
  local name="$1" connections="$2" threads="$3" pause="$4" out="$work/wrk-$1.txt"
  SHARE_DELAY_MS="$pause" wrk -t"$threads" -c"$connections" -d"${duration}s" --timeout 5s \
    -s bench/server_share.lua "$url" >"$out" 2>&1
  local total ok limited p99 rps
  total="$(awk '/^status [0-9]+:/ { n += $3 } END { print n + 0 }' "$out")"
  # 202 accepted; 200 from servers before the spool.
  ok="$(awk '$1 == "status" && ($2 == "202:" || $2 == "200:") { n += $3 } END { print n + 0 }' "$out")"
  limited="$(awk '$1 == "status" && $2 == "429:" { print $3 }' "$out")"
  rps="$(awk '/^Requests\/sec:/ { print $2 }' "$out")"
  p99="$(awk '/^p99 us:/ { printf "%.1f", $3 / 1000 }' "$out")"
  echo "$name requests/s: ${rps:-0}"
  echo "$name answers: $total"
  echo "$name accepted: ${ok:-0}"
  echo "$name accepted/s: $(awk -v n="${ok:-0}" -v d="$duration" 'BEGIN { printf "%.1f", n / d }')"
  echo "$name share of 429: $(awk -v l="${limited:-0}" -v t="$total" 'BEGIN { printf "%.3f", t ? l / t : 0 }')"
  awk -v name="$name" '$1 == "status" && $2 != "202:" && $2 != "200:" && $2 != "429:" { print name " status " $2 " " $3 }' "$out"
  echo "$name p99 latency ms: ${p99:-0}"
  echo "$name connect errors: $(awk '/^connect errors:/ { print $3 }' "$out")"
  echo "$name read/write/timeout errors: $(awk '/^read errors:/ { print $3 }' "$out")"
}

status=0
# Warm up every worker thread, the allocator and the outbox, then take the baseline.
SHARE_DELAY_MS=0 wrk -t2 -c32 -d2s -s bench/server_share.lua "$url" >/dev/null 2>&1
sleep 1.1
rss_before="$(proc "$server_pid" VmRSS)"
threads_before="$(proc "$server_pid" Threads)"
fds_before="$(fds)"
echo "client rate limit per s: $rate"
echo "rss before KiB: $rss_before"

# At about the limit: 5 connections, each pausing 100 ms between posts.
load "at limit" 5 1 100
sleep 1.1
# Far above it: as fast as 32 connections go.
load "above limit" 32 4 0
echo "rss after wrk KiB: $(proc "$server_pid" VmRSS)"
if [ "$delivery" = spool ]; then
  for _ in $(seq 100); do [ -z "$(ls -A "$work/spool/new")" ] && break; sleep 0.1; done
  echo "spool mails left: $(ls "$work/spool/new" | wc -l)"
  echo "relay mails: $(ls "$work/relay" | wc -l)"
  kill -TERM "$server_pid"
  wait "$server_pid" || status=1
  server_pid=""
  exit "$status"
fi
sleep 1.1
python3 bench/server_abuse.py burst "$port" 500 || status=1
sleep 1.1
python3 bench/server_abuse.py slow "$port" 8 || status=1
sleep 1.1
python3 bench/server_abuse.py cases "$port" "$work/outbox" || status=1
sleep 1.1
echo "peak rss before header flood KiB: $(proc "$server_pid" VmHWM)"
python3 bench/server_abuse.py headers "$port" 8 || status=1
echo "peak rss after header flood KiB: $(proc "$server_pid" VmHWM)"

sleep 1
if kill -0 "$server_pid" 2>/dev/null; then
  rss_after="$(proc "$server_pid" VmRSS)"
  echo "rss after KiB: $rss_after"
  echo "rss growth KiB: $((rss_after - rss_before))"
  echo "threads before/after: $threads_before/$(proc "$server_pid" Threads)"
  echo "open fds before/after: $fds_before/$(fds)"
  [ $((rss_after - rss_before)) -le "${LUMESCA_RSS_GROWTH_KIB:-20480}" ] || status=1
  kill -TERM "$server_pid"
  exit_status=0
  wait "$server_pid" || exit_status=$?
  server_pid=""
  echo "server exit status on SIGTERM: $exit_status"
  [ "$exit_status" -eq 0 ] || status=1
else
  echo "server alive at the end: no"
  tail -20 "$work/server.log" >&2
  status=1
fi
echo "server log lines: $(wc -l <"$work/server.log")"
echo "server internal errors logged: $(grep -c 'internal error' "$work/server.log" || true)"
exit "$status"
