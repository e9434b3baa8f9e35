#!/usr/bin/env python3
"""The headless photo steps and what the dump says of them, in real runs of the app.

  tryon_script.py APP PORTRAIT

A returning user tries the palette on the portrait, turns the lipstick off and saves the
picture; a first run has the wizard suggest from it; steps that cannot be done fail the
run with their line."""

import json
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

APP, PORTRAIT = sys.argv[1], sys.argv[2]
PROFILE = '{"profileComplete": true, "profileType": 12, "fid": 1, "eid": 3, "hid": 4}'
TO_TRY_ON = ("wait 5\ntap app/appMainMenuMC/lookMainMenuButton\nwait 1\ntap app/lookMenu/lookButton2\nwait 1.5\n"
             "tap app/makeupPalete/previewBttn\nwait 1.2\ntap app/faceChartMC/tryOnButton\nwait 1\n")
TRY_ON_KEYS = {"state", "message", "faces", "photoSize", "landmarks", "shown"}


def run(scratch: Path, script: str, returning: bool):
    data = scratch / "data"
    data.mkdir(exist_ok=True)
    if returning:
        (data / "myMakeupProfile.json").write_text(PROFILE)
    (scratch / "script.txt").write_text(script)
    return subprocess.run([APP, "--script", scratch / "script.txt", "--data-dir", data], capture_output=True,
                          text=True, timeout=120, env={"QT_QPA_PLATFORM": "offscreen", "HOME": str(scratch)})


def check(condition, what):
    if not condition:
        sys.exit("FAIL: " + what)


def dump(path: Path):
    return json.loads(path.read_text())


def try_on(scratch: Path):
    saved = scratch / "saved.png"
    result = run(scratch, TO_TRY_ON + f"dump {scratch}/before.json\nphoto {PORTRAIT}\ndump {scratch}/ready.json\n"
                 f"tap app/tryOnMC/lipstickChip\nsave-photo {saved}\ndump {scratch}/off.json\n", True)
    check(result.returncode == 0, "the run failed: " + result.stderr)
    before = dump(scratch / "before.json")["tryOn"]
    check(before == {"state": "none", "message": "", "faces": 0, "photoSize": [0, 0], "landmarks": None,
                     "shown": [True] * 9}, f"before a photo: {before}")
    ready = dump(scratch / "ready.json")["tryOn"]
    check(set(ready) == TRY_ON_KEYS, f"tryOn holds {sorted(ready)}")
    check(ready["state"] == "ready" and ready["faces"] == 1 and ready["photoSize"] == [512, 512], f"{ready}")
    points = ready["landmarks"]
    check(len(points) == 68 and all(len(p) == 2 and 0 <= p[0] < 512 and 0 <= p[1] < 512 for p in points),
          "landmarks are not 68 points on the photo")
    check(dump(scratch / "off.json")["tryOn"]["shown"] == [True] * 8 + [False], "the lipstick is still shown")
    header = saved.read_bytes()[:24]
    check(header[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", header[16:24]) == (512, 512),
          "save-photo wrote no PNG of the photo's size")
    check("suggestion" not in dump(scratch / "off.json"), "a suggestion without one asked for")


def suggestion(scratch: Path):
    result = run(scratch, f"wait 5.5\ntap app/setupScreens/beginSetupMC/suggestButton\nphoto {PORTRAIT}\nwait 1\n"
                 f"dump {scratch}/suggested.json\n", False)
    check(result.returncode == 0, "the run failed: " + result.stderr)
    state = dump(scratch / "suggested.json")
    check(state.get("suggestion") == {"skin": "fair", "eyes": "brown", "hair": "blonde"}, f"{state.get('suggestion')}")
    check(state["fields"]["currentNavSetupTxt"] == "fair", "the skin step does not open on the suggestion")


def failing_steps(scratch: Path):
    for script, line, problem in [
        (f"wait 5\nphoto {PORTRAIT}\n", 2, "no screen asks for a photo"),
        (TO_TRY_ON + f"save-photo {scratch}/x.png\n", 10, "There is no made-up photo to save"),
        (TO_TRY_ON + "photo\n", 10, "photo needs a file name"),
    ]:
        result = run(scratch, script, True)
        check(result.returncode == 1 and f"script.txt:{line}: {problem}" in result.stderr,
              f"expected line {line} to fail with {problem!r}: {result.returncode} {result.stderr}")
    check(not (scratch / "x.png").exists(), "save-photo wrote a file without a photo")


for case in (try_on, suggestion, failing_steps):
    with tempfile.TemporaryDirectory() as d:
        case(Path(d))
print("ok")
