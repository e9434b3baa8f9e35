#!/usr/bin/env bash
# A first run goes through the wizard to the main menu; a second start on the same data
# directory is a returning user with the stored profile type.
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/first.txt" <<SCRIPT
wait 5.5
tap app/setupScreens/beginSetupMC/setupStartButton
wait 1
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupSkin/nextButton
wait 0.6
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupEyes/nextButton
wait 0.6
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupNav/arrowForward
wait 0.6
tap app/setupScreens/setupHair/nextButton
wait 4.5
dump $work/first.json
SCRIPT
printf 'wait 5\ndump %s/second.json\n' "$work" > "$work/second.txt"

"$app" --script "$work/first.txt" --data-dir "$work/data"
"$app" --script "$work/second.txt" --data-dir "$work/data"

python3 - "$work" <<'CHECK'
import json, sys
work = sys.argv[1]
first = json.load(open(f"{work}/first.json"))
second = json.load(open(f"{work}/second.json"))
stored = json.load(open(f"{work}/data/myMakeupProfile.json"))

def expect(what, got, want):
    if got != want:
        sys.exit(f"{what}: got {got!r}, want {want!r}")

# dark skin, green eyes, red hair folds into type 2*12 + 3*3 + 2 = 35
f = first["fields"]
expect("first run", f["firstRun"], True)
expect("codes", (f["fid"], f["eid"], f["hid"], f["profileType"]), (3, 2, 4, 35))
expect("main menu after the wizard", f["isMainMenuOn"], True)
expect("title", first["elements"]["app/navBar/titleTxt"]["text"], "Main Menu")
expect("analytics", first["analytics"], ["Lumesca  //PROFILE SETUP COMPLETE - Skin: 3",
                                         "Lumesca  //PROFILE SETUP COMPLETE - Eyes: 2",
                                         "Lumesca  //PROFILE SETUP COMPLETE - Hair: 4"])
expect("stored keys", sorted(stored), ["eid", "fid", "hid", "profileComplete", "profileType"])
s = second["fields"]
expect("returning user", s["firstRun"], False)
expect("restored type", s["profileType"], 35)
expect("codes are not restored", (s["fid"], s["eid"], s["hid"]), (None, None, None))
expect("main menu mode", s["isMainMenuOn"], True)
expect("main menu shown at x 0", second["elements"]["app/appMainMenuMC"]["x"], 0)
CHECK
echo "wizard pass stored type 35 and the restart restored it"
