"""Helpers for the tests that run the real programs: the app headless, the share server,
and small HTTP recorders standing in for a share host or an analytics collector."""

import http.server
import json
import os
import re
import subprocess
import threading
import time
import urllib.parse
from pathlib import Path

SHARE_PATH = "/tools/email_makeup_list.php"
ADDRESS = "you@example.com"

# A returning user: the wizard is skipped and the main menu shows.
PROFILE = {"profileComplete": True, "profileType": 12, "fid": 1, "eid": 3, "hid": 4}
STORE_FILE = "myMakeupProfile.json"

# The splash is gone 4.5 s after start-up.
STARTED = "wait 5\n"
SHARE_SCRIPT = STARTED + f"""tap app/appMainMenuMC/lookMainMenuButton
wait 1
tap app/lookMenu/lookButton1
wait 1.5
tap app/makeupPalete/shareBttn
wait 1
tap app/shareMC/emailAddress
type {ADDRESS}
tap app/shareMC/submitButton
wait 2
"""


def eventually(check, timeout=5.0):
    """Calls `check` until it stops raising AssertionError, at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def run_cases(cases) -> int:
    """Runs each (name, check) in turn, printing ok or FAIL with the reason; returns how
    many failed."""
    failures = 0
    for name, check in cases:
        try:
            check()
            print(f"ok    {name}")
        except AssertionError as error:
            failures += 1
            print(f"FAIL  {name}: {error}")
    return failures


def write_profile(data_dir: Path) -> None:
    data_dir.mkdir(parents=True, exist_ok=True)
    (data_dir / STORE_FILE).write_text(json.dumps(PROFILE))


def isolated_env(home: Path, **extra: str) -> dict:
    """The process environment with a home of its own and no LUMESCA_* settings, so that
    nothing of the machine's user leaks in."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LUMESCA_", "XDG_"))}
    runtime = home / "run"
    runtime.mkdir(parents=True, exist_ok=True)
    runtime.chmod(0o700)
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_DATA_HOME=str(home / ".local/share"), XDG_RUNTIME_DIR=str(runtime),
               QT_QPA_PLATFORM="offscreen")
    env.update(extra)
    return env


def run_app(app, args, env, script=None, workdir=None, timeout=120):
    """Runs the app headless; with `script`, writes it to a file and plays it."""
    command = [str(app), *map(str, args)]
    if script is not None:
        script_file = Path(workdir) / "script.txt"
        script_file.write_text(script)
        command += ["--script", str(script_file)]
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited {done.returncode}:\n{done.stderr}")
    return done


class Recorder:
    """An HTTP server on a free loopback port that records every request."""

    def __init__(self):
        self.requests = []
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def handle_one(self):
                length = int(self.headers.get("Content-Length") or 0)
                url = urllib.parse.urlsplit(self.path)
                recorder.requests.append({
                    "method": self.command,
                    "path": url.path,
                    "query": dict(urllib.parse.parse_qsl(url.query)),
                    "form": dict(urllib.parse.parse_qsl(self.rfile.read(length).decode())),
                })
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_GET = do_POST = handle_one

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class ShareServer:
    """lumesca-share-server on a free loopback port, its log in a file."""

    def __init__(self, binary, log: Path, args=(), env=None):
        self.binary, self.log, self.args, self.env = binary, log, list(args), env
        self.process = None
        self.port = None

    def __enter__(self):
        self.log_file = open(self.log, "w")
        self.process = subprocess.Popen([str(self.binary), "--listen", "127.0.0.1:0", *self.args],
                                        stdout=self.log_file, stderr=subprocess.STDOUT, env=self.env)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.log.read_text())
            if found:
                self.port = int(found.group(1))
                return self
            time.sleep(0.05)
        self.__exit__()
        raise AssertionError(f"the share server did not start:\n{self.log.read_text()}")

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.log_file.close()
