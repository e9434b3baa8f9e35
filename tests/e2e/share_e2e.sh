#!/usr/bin/env bash
# A returning user opens the Glamour palette, types an address and sends it; the share
# server on loopback delivers it into its outbox.
set -euo pipefail
app=$1
server=$2
work=$(mktemp -d)
trap 'kill "${server_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/data" "$work/outbox"
printf '{"profileComplete": true, "profileType": 12, "fid": 1, "eid": 3, "hid": 4}' > "$work/data/myMakeupProfile.json"

"$server" --listen "127.0.0.1:$port" --outbox "$work/outbox" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

cat > "$work/share.txt" <<SCRIPT
wait 5
tap app/appMainMenuMC/lookMainMenuButton
wait 1
tap app/lookMenu/lookButton2
wait 1.5
tap app/makeupPalete/shareBttn
wait 1
tap app/shareMC/emailAddress
type first+last@example.com
tap app/shareMC/submitButton
wait 2
dump $work/dump.json
SCRIPT
"$app" --script "$work/share.txt" --data-dir "$work/data" --share-host "127.0.0.1:$port"

mails=("$work"/outbox/new/*)
[ -f "${mails[0]}" ] || { echo "no mail in the outbox"; cat "$work/server.log"; exit 1; }
[ ${#mails[@]} -eq 1 ] || { echo "expected one mail, found ${#mails[@]}"; exit 1; }
grep -q '^To: <first+last@example.com>' "${mails[0]}" || { echo "mail is not to the typed address"; head -20 "${mails[0]}"; exit 1; }
grep -q '^Eye Lid' "${mails[0]}" || { echo "mail does not carry the palette"; exit 1; }
echo "mail delivered: ${mails[0]}"
