#!/usr/bin/env python3
"""What the program says before any screen, in real runs.

  startup_test.py APP SCRATCH_DIR

`--help` names the program as it is typed and shows every setting's option with the
format of its value; an unknown option is an error. A start where XDG_RUNTIME_DIR is not
set prints nothing, and it and the next start use one owner-only runtime directory in the
temporary directory."""

import os
import shutil
import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

# Every setting's option and the format of its value, as the README's table gives them.
SETTING_FORMATS = {
    "--share-host": "HOST:PORT",
    "--analytics-url": "URL",
    "--analytics-property": "ID",
    "--arch": "TEXT",
    "--data-dir": "DIR",
    "--config": "FILE",
}


def check_help(app, scratch):
    env = harness.isolated_env(scratch / "home")
    out = harness.run_app(app, ["--help"], env).stdout
    lines = out.splitlines()
    assert lines and lines[0] == "Usage: lumesca [options]", out
    for option, value in SETTING_FORMATS.items():
        assert any(line.split()[:1] == [option] and f"<{value}>" in line for line in lines), (option, out)
    try:
        harness.run_app(app, ["--help-all"], env)
    except AssertionError as error:
        assert "exited 2" in str(error) and "Unknown option" in str(error), error
    else:
        raise AssertionError("an unknown option started the app")


def check_quiet_start(app, scratch):
    home = scratch / "home"
    temp = scratch / "tmp"
    temp.mkdir(parents=True)
    env = harness.isolated_env(home, TMPDIR=str(temp))
    del env["XDG_RUNTIME_DIR"]
    harness.write_profile(home / ".local/share/lumesca")
    done = harness.run_app(app, [], env, harness.STARTED + "tap app/appMainMenuMC/lookMainMenuButton\nwait 1\n",
                           scratch)
    assert done.stderr == "", done.stderr
    harness.run_app(app, [], env, harness.STARTED, scratch)
    runtime = temp / f"lumesca-runtime-{os.getuid()}"
    assert list(temp.iterdir()) == [runtime], list(temp.iterdir())
    assert stat.S_IMODE(runtime.stat().st_mode) == 0o700, oct(runtime.stat().st_mode)


def main(app, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    cases = [("--help", check_help), ("a start without XDG_RUNTIME_DIR", check_quiet_start)]
    return harness.run_cases(
        (name, lambda name=name, check=check: check(app, scratch / name.strip("-").replace(" ", "-")))
        for name, check in cases)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(1 if main(Path(sys.argv[1]), Path(sys.argv[2])) else 0)
