#!/usr/bin/env python3
"""The real window read through the desktop's accessibility stack, as a screen reader reads
it, and used with the keyboard alone.

  access_window_test.py APP SHARE_SERVER SCRATCH_DIR

It starts, each on its own and stopped by its process id: a virtual X display, a private
D-Bus session bus, the accessibility bus (at-spi2-core's bus launcher, which brings up its
registry), a share server on a free loopback port delivering into an outbox, and the app
on a first run. Then, with key presses only (xdotool key and type, never the pointer), it
walks from the first start to a saved profile, a palette, a product page, the face chart
and the share form with an address typed and sent, and back to the main menu, reading
names, roles and states on each screen and listening to what is announced. Last, a button is pressed through the
accessibility action interface. Exits 77 (skipped) when a tool it needs is missing."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
WAIT = 20  # seconds for a screen, a process or a mail
SLOTS = ["Foundation", "Eye Lid", "Eye Crease", "Eye Liner", "Mascara", "Cheeks", "Lip Liner", "Lip Gloss",
         "Lipstick"]
COLOUR_SAID = r"(a (light |medium |deep )?(soft |bright )?[a-z ]+|black|white)"
ADDRESS = "reader@example.org"
SENT = "Sent: check your inbox in a few minutes"

SESSION_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def fail(message):
    raise AssertionError(message)


PUMPS = []  # called while waiting: hands the bus's events to their listeners


def wait_for(what, predicate, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for pump in PUMPS:
            pump()
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


class Announcements:
    """What the app tells a screen reader as it happens: the focus moving, names changing."""

    KINDS = ["object:state-changed:focused", "object:property-change:accessible-name"]

    def __init__(self):
        from gi.repository import Atspi, GLib
        self.heard = []
        self.context = GLib.MainContext.default()
        self.listener = Atspi.EventListener.new(self.hear)
        for kind in self.KINDS:
            self.listener.register(kind)
        PUMPS.append(self.pump)

    def hear(self, event):
        if event.type.startswith("object:state-changed:focused") and not event.detail1:
            return
        try:
            name = event.source.get_name()
        except Exception:  # gone before it was asked
            return
        self.heard.append((event.type.split(":")[-1] if "focused" in event.type else "name", name))

    def pump(self):
        while self.context.iteration(False):
            pass

    def expect(self, kind, name):
        wait_for(f"{kind} announced for {name!r} (heard {self.heard[-8:]})", lambda: (kind, name) in self.heard)


class Processes:
    """Everything the test starts, each in a process group of its own, ended by its id
    (with what it started itself: the accessibility bus and its registry)."""

    def __init__(self):
        self.started = []

    def start(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env, start_new_session=True, **kw)
        self.started.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.started):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()


def missing_tool():
    for tool in ["Xvfb", "xdotool", "dbus-daemon"]:
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    if launcher() is None:
        return "at-spi2-core's at-spi-bus-launcher is not installed"
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
    except (ImportError, ValueError):
        return "python3-pyatspi (gir1.2-atspi-2.0, python3-gi) is not installed"
    return None


def launcher():
    for path in ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]:
        if os.access(path, os.X_OK):
            return path
    return None


def start_display(procs):
    read, write = os.pipe()
    procs.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x1024x24", "-nolisten", "tcp"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        fail("the virtual display did not start")
    return ":" + number


def start_session_bus(procs, scratch):
    conf = scratch / "session.conf"
    conf.write_text(SESSION_CONF.format(dir=scratch))
    p = procs.start(["dbus-daemon", "--config-file", str(conf), "--nofork", "--print-address=1"],
                    stdout=subprocess.PIPE, text=True)
    address = p.stdout.readline().strip()
    if not address:
        fail("the private D-Bus session did not start")
    return address


def start_share_server(procs, server, scratch):
    log = scratch / "server.log"
    outbox = scratch / "outbox"
    with open(log, "w") as out:
        procs.start([server, "--listen", "127.0.0.1:0", "--outbox", str(outbox)], stdout=out, stderr=out)
    port = wait_for("the share server", lambda: re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read_text()))
    return port.group(1), outbox


class Reader:
    """The app's accessible tree as the accessibility bus gives it."""

    def __init__(self, pyatspi):
        self.a = pyatspi
        self.app = wait_for("the app on the accessibility bus", self.find_app)

    def find_app(self):
        desktop = self.a.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "lumesca":
                return app
        return None

    def window(self):
        return self.app.getChildAtIndex(0) if self.app.childCount else None

    def title(self):
        w = self.window()
        return w.name if w is not None else None

    def nodes(self):
        out = []

        def walk(acc, depth):
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is None:
                    continue
                states = child.getState()
                out.append({"acc": child, "role": child.getRoleName(), "name": child.name,
                            "description": child.description, "depth": depth,
                            "focused": states.contains(self.a.STATE_FOCUSED),
                            "focusable": states.contains(self.a.STATE_FOCUSABLE),
                            "enabled": states.contains(self.a.STATE_SENSITIVE)})
                walk(child, depth + 1)

        # A node may go while the tree is walked (a screen sliding out): walk it again.
        for _ in range(50):
            out.clear()
            try:
                w = self.window()
                if w is not None:
                    walk(w, 0)
                return out
            except Exception as e:  # the bus's error for an object that has gone
                if "No such object" not in str(e):
                    raise
                time.sleep(0.05)
        fail("the tree never held still")

    def node(self, role, name):
        for n in self.nodes():
            if n["role"] == role and (n["name"] == name if isinstance(name, str) else name.fullmatch(n["name"])):
                return n
        return None

    def focused(self):
        return next((n for n in self.nodes() if n["focused"]), None)

    def screen_is(self, title):
        wait_for(f"the window titled {title!r} (now {self.title()!r})", lambda: self.title() == "Lumesca: " + title)
        # Its focus moves once the motion is over.
        wait_for(f"the focus on the screen {title!r}", self.focused)

    def expect(self, role, name, **states):
        """Waits for the node with its states; fails naming what differs."""
        def matching():
            n = self.node(role, name)
            return n if n is not None and all(n[k] == v for k, v in states.items()) else None

        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            n = matching()
            if n is not None:
                return n
            time.sleep(0.1)
        n = self.node(role, name)
        if n is None:
            fail(f"no [{role}] {name} (tree: {self.describe()})")
        wrong = [f"{'not ' if v else ''}{k}" for k, v in states.items() if n[k] != v]
        fail(f"[{role}] {n['name']!r} is {', '.join(wrong)}; focus on {self.focused()}")

    def describe(self):
        return "; ".join(f"[{n['role']}] {n['name']}" for n in self.nodes())


class Keyboard:
    def __init__(self, display, window_id):
        self.env = dict(os.environ, DISPLAY=display)
        self.window_id = window_id

    def key(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--window", self.window_id, k], env=self.env, check=True, timeout=WAIT)
            time.sleep(0.15)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True, timeout=WAIT)

    def tab_to(self, reader, name):
        for _ in range(30):
            f = reader.focused()
            if f is not None and (f["name"] == name or f["name"].startswith(name + ":")):
                return f
            self.key("Tab")
        fail(f"Tab never reached {name!r}; focus on {reader.focused()}")


def app_window(display, pid):
    env = dict(os.environ, DISPLAY=display)

    def search():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                           capture_output=True, text=True, timeout=WAIT)
        ids = r.stdout.split()
        return ids[-1] if ids else None

    window_id = wait_for("the app's window", search)
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], env=env, check=True, timeout=WAIT)
    return window_id


def first_start_to_profile(reader, keys, data_dir, heard):
    reader.screen_is("Profile Setup")
    reader.expect("push button", "Start", focused=True, enabled=True)
    heard.expect("focused", "Start")
    reader.expect("push button", "Back", enabled=False)
    keys.key("Tab", "Return")
    reader.expect("label", "Step 1 of 3: your skin tone, Fair")
    # The focus moves to a new screen's first control once its motion is over.
    reader.expect("push button", "Next", focused=True)
    keys.key("Right")
    reader.expect("label", "Step 1 of 3: your skin tone, Medium")
    heard.expect("name", "Step 1 of 3: your skin tone, Medium")
    reader.expect("push button", "Previous colour", enabled=True)
    keys.key("Return")
    reader.expect("label", "Step 2 of 3: your eye colour, Blue")
    heard.expect("name", "Step 2 of 3: your eye colour, Blue")
    reader.expect("push button", "Next", focused=True)
    keys.key("Right", "Right")
    reader.expect("label", "Step 2 of 3: your eye colour, Brown")
    reader.expect("push button", "Next colour", enabled=False, focusable=False)
    keys.key("Return")
    reader.expect("label", "Step 3 of 3: your hair colour, Blonde")
    reader.expect("push button", "Next", focused=True)
    keys.key("Return")
    reader.screen_is("Main Menu")
    heard.expect("focused", "Looks")
    stored = (data_dir / "myMakeupProfile.json").read_text()
    for key, value in [("fid", 2), ("eid", 3), ("hid", 1)]:
        if not re.search(rf'"{key}"\s*:\s*{value}\b', stored):
            fail(f"the saved profile has no {key} {value}: {stored}")


def main_menu(reader):
    reader.expect("heading", "Main Menu")
    for name in ["Looks", "Pro tips", "Make-up kit", "Profile"]:
        reader.expect("push button", name, focusable=True, enabled=True)
    reader.expect("push button", "Looks", focused=True)
    reader.expect("push button", "Back", enabled=False, focusable=False)
    reader.expect("panel", "Main menu")
    reader.expect("label", "Hello, beautiful")


def palette(reader, keys):
    keys.key("Return")
    reader.screen_is("Look Menu")
    reader.expect("push button", "Daytime look", focused=True)
    keys.key("Return")
    reader.screen_is("Daytime")
    for slot in SLOTS:
        reader.expect("push button", re.compile(rf"{slot}: [A-Z][A-Za-z ]+, {COLOUR_SAID}"), focusable=True)
    for name in ["Face chart", "Tips for this look", "Share by e-mail"]:
        reader.expect("push button", name)


def product_page(reader, keys):
    lipstick = keys.tab_to(reader, "Lipstick")
    colour = lipstick["name"].split(": ", 1)[1]
    keys.key("space")
    reader.screen_is("Lipstick")
    reader.expect("image", re.compile(r"Lipstick in .+"))
    reader.expect("label", "LIPSTICK")
    reader.expect("label", colour)
    reader.expect("label", "Recommended product")
    reader.expect("label", "How to wear it")
    reader.expect("push button", "Shop this product", focused=True)
    keys.key("Escape")
    reader.screen_is("Daytime")


def face_chart(reader, keys):
    keys.tab_to(reader, "Face chart")
    keys.key("Return")
    reader.screen_is("Face Chart")
    chart = reader.expect("image", re.compile(r"A face made up with the palette: .+"))
    for slot in SLOTS:
        if not re.search(rf"(^|: |; ){slot}: ", chart["name"]):
            fail(f"the face chart does not say its {slot}: {chart['name']}")
    keys.key("Escape")
    reader.screen_is("Daytime")


def share(reader, keys, outbox, heard):
    keys.tab_to(reader, "Share by e-mail")
    keys.key("Return")
    reader.screen_is("Share")
    reader.expect("text", "Email address", focused=True, enabled=True)
    keys.type(ADDRESS)
    field = reader.node("text", "Email address")["acc"].queryText()
    wait_for("the typed address", lambda: field.getText(0, -1) == ADDRESS)
    keys.key("Tab")
    reader.expect("push button", "Send", focused=True)
    keys.key("Return")
    # The outcome the share service answered is said as the status line changes to it.
    reader.expect("label", SENT)
    heard.expect("name", SENT)
    mail = wait_for("the shared palette's mail", lambda: list((outbox / "new").glob("*")) if (outbox / "new").is_dir() else [])
    if ADDRESS not in mail[0].read_text(errors="replace"):
        fail("the mail does not go to the address typed")


def back_to_main_menu(reader, keys):
    for _ in range(4):
        if reader.title() == "Lumesca: Main Menu":
            break
        keys.key("Escape")
        time.sleep(1)
    reader.screen_is("Main Menu")


def press_through_action_interface(reader):
    looks = reader.expect("push button", "Looks")["acc"].queryAction()
    names = [looks.getName(i) for i in range(looks.nActions)]
    if "Press" not in names and "press" not in [n.lower() for n in names]:
        fail(f"the Looks button offers no press action: {names}")
    looks.doAction([n.lower() for n in names].index("press"))
    reader.screen_is("Look Menu")


def run(app, server, scratch):
    procs = Processes()
    try:
        display = start_display(procs)
        bus = start_session_bus(procs, scratch)
        env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, XDG_RUNTIME_DIR=str(scratch))
        env.pop("QT_QPA_PLATFORM", None)
        procs.start([launcher(), "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        port, outbox = start_share_server(procs, server, scratch)
        data_dir = scratch / "data"
        app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        p = procs.start([app, "--data-dir", str(data_dir), "--share-host", f"127.0.0.1:{port}", "--arch", "x86_64"],
                        env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The reader joins the same buses; pyatspi connects as it is imported.
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, XDG_RUNTIME_DIR=str(scratch))
        import pyatspi
        reader = Reader(pyatspi)
        heard = Announcements()
        keys = Keyboard(display, app_window(display, p.pid))
        first_start_to_profile(reader, keys, data_dir, heard)
        main_menu(reader)
        palette(reader, keys)
        product_page(reader, keys)
        face_chart(reader, keys)
        share(reader, keys, outbox, heard)
        back_to_main_menu(reader, keys)
        press_through_action_interface(reader)
        if p.poll() is not None:
            fail(f"the app ended with status {p.returncode}")
    finally:
        procs.stop_all()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    problem = missing_tool()
    if problem:
        print(f"skipped: {problem}")
        return SKIPPED
    scratch_parent = Path(sys.argv[3])
    scratch_parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=scratch_parent) as scratch:
        try:
            run(sys.argv[1], sys.argv[2], Path(scratch))
        except AssertionError as e:
            print(f"FAILED: {e}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
