#!/usr/bin/env python3
"""Every setting of the app, from each of its sources, takes effect in a real run.

  settings_test.py APP SCRATCH_DIR

Each case sets one setting through one source (command-line option, environment
variable, the default config file, or a config file named by --config or LUMESCA_CONFIG),
runs the app headless and checks the effect where it shows: the share host receives the
share post, the collector receives the page view under the property, ARM makes the
device's Back key work, the data directory's stored profile is read, reduced motion puts a
screen in place at once."""

import json
import platform
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

LOOK_MENU_VIEW = "Lumesca  //ACTION - Look Menu Button Pressed"
ANALYTICS_SCRIPT = harness.STARTED + "tap app/appMainMenuMC/lookMainMenuButton\nwait 60\n"
BACK_SCRIPT = harness.STARTED + "tap app/appMainMenuMC/lookMainMenuButton\nwait 1\nkey back\nwait 1\ndump {dump}\n"
DUMP_SCRIPT = harness.STARTED + "dump {dump}\n"


class Probe:
    """What one setting needs for a run (a value, a script, other arguments) and how its
    effect is checked in the run's dump or in what a recorder received."""
    script = DUMP_SCRIPT
    uses_default_data_dir = True

    def __init__(self, case_dir):
        self.case_dir = case_dir

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass

    def extra_args(self):
        return []


class RecorderProbe(Probe):
    def __enter__(self):
        self.recorder = harness.Recorder().__enter__()
        return self

    def __exit__(self, *exc):
        self.recorder.__exit__(*exc)


class ShareHost(RecorderProbe):
    script = harness.SHARE_SCRIPT

    def __enter__(self):
        super().__enter__()
        self.value = f"127.0.0.1:{self.recorder.port}"
        return self

    def check(self, dump):
        posts = [r for r in self.recorder.requests if r["method"] == "POST" and r["path"] == harness.SHARE_PATH]
        assert len(posts) == 1 and posts[0]["form"].get("emailAddress") == harness.ADDRESS, self.recorder.requests


class Collector(RecorderProbe):
    script = ANALYTICS_SCRIPT

    def __enter__(self):
        super().__enter__()
        self.url = f"http://127.0.0.1:{self.recorder.port}/collect"
        return self

    def views(self):
        return [r["query"] for r in self.recorder.requests if r["path"] == "/collect"]


class AnalyticsUrl(Collector):
    def __enter__(self):
        super().__enter__()
        self.value = self.url
        return self

    def check(self, dump):
        # Under the default property.
        views = [(v.get("action_name"), v.get("idsite")) for v in self.views()]
        assert views == [(LOOK_MENU_VIEW, "1")], self.recorder.requests


class AnalyticsProperty(Collector):
    value = "lumesca-test-7"

    def extra_args(self):
        return ["--analytics-url", self.url]

    def check(self, dump):
        assert [v.get("idsite") for v in self.views()] == [self.value], self.recorder.requests


class Arch(Probe):
    value = "ARM"
    script = BACK_SCRIPT

    def check(self, dump):
        fields = dump["fields"]
        assert fields["isMainMenuOn"] and not fields["isLookMenuOn"], "Back did not leave the look menu"


class ArchUnset(Arch):
    """Without the setting, Back is no device key on a machine that is no ARM device."""

    def check(self, dump):
        assert dump["fields"]["isLookMenuOn"], "the Back key acted without arch = ARM"


class ReduceMotion(Probe):
    """A quarter of a second into the slide to the look menu, it is already in place."""
    value = "on"
    script = harness.STARTED + "tap app/appMainMenuMC/lookMainMenuButton\nwait 0.25\ndump {dump}\n"

    def check(self, dump):
        x = dump["elements"]["app/lookMenu"]["x"]
        assert x == 0, f"the look menu is at x {x}, part-way through its slide"


class DataDir(Probe):
    uses_default_data_dir = False

    def __enter__(self):
        self.value = str(self.case_dir / "profile-here")
        harness.write_profile(Path(self.value))
        return self

    def check(self, dump):
        fields = dump["fields"]
        assert not fields["firstRun"] and fields["profileType"] == 12, "the stored profile was not read"


# Setting (config file key): its command-line option, its environment variable, its probe.
SETTINGS = {
    "share_host": ("--share-host", "LUMESCA_SHARE_HOST", ShareHost),
    "analytics_url": ("--analytics-url", "LUMESCA_ANALYTICS_URL", AnalyticsUrl),
    "analytics_property": ("--analytics-property", "LUMESCA_ANALYTICS_PROPERTY", AnalyticsProperty),
    "arch": ("--arch", "LUMESCA_ARCH", Arch),
    "data_dir": ("--data-dir", "LUMESCA_DATA_DIR", DataDir),
    "reduce_motion": ("--reduce-motion", "LUMESCA_REDUCE_MOTION", ReduceMotion),
}
SOURCES = ["option", "environment", "default config file"]
CASES = [(key, source) for key in SETTINGS for source in SOURCES] + [
    # The config file can also be named; one setting is enough to show that.
    ("arch", "file named by --config"),
    ("arch", "file named by LUMESCA_CONFIG"),
]
if not platform.machine().lower().startswith(("arm", "aarch64")):
    CASES.append(("arch", "nowhere"))


def run_case(app, case_dir, key, source):
    option, variable, probe_class = SETTINGS[key]
    if source == "nowhere":
        probe_class = ArchUnset
    shutil.rmtree(case_dir, ignore_errors=True)
    case_dir.mkdir(parents=True)
    home = case_dir / "home"
    env = harness.isolated_env(home)
    dump_file = case_dir / "dump.json"
    with probe_class(case_dir) as probe:
        if probe.uses_default_data_dir:
            harness.write_profile(home / ".local/share/lumesca")
        args = probe.extra_args()
        named = case_dir / "named.conf"
        if source == "option":
            args += [option, probe.value]
        elif source == "environment":
            env[variable] = probe.value
        elif source == "default config file":
            (home / ".config/lumesca").mkdir(parents=True)
            (home / ".config/lumesca/lumesca.conf").write_text(f"{key} = {probe.value}\n")
        elif source != "nowhere":
            named.write_text(f"{key} = {probe.value}\n")
            if source == "file named by --config":
                args += ["--config", named]
            else:
                env["LUMESCA_CONFIG"] = str(named)
        harness.run_app(app, args, env, probe.script.format(dump=dump_file), case_dir)
        dump = json.loads(dump_file.read_text()) if dump_file.exists() else None
        # A request may still be on its way to the recorder when the app has ended.
        harness.eventually(lambda: probe.check(dump), timeout=2)


def main(app, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    return harness.run_cases(
        (f"{key} from the {source}",
         lambda key=key, source=source: run_case(app, scratch / f"{key}-{source.replace(' ', '-')}", key, source))
        for key, source in CASES)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(1 if main(Path(sys.argv[1]), Path(sys.argv[2])) else 0)
