#!/usr/bin/env python3
"""Packaging tests.

  package_test.py metadata SOURCE_DIR
      The desktop entry and the AppStream metainfo validate, and they, the icon and the
      app agree on one application id.
  package_test.py install BUILD_DIR SCRATCH_DIR
      Builds the .deb packages from BUILD_DIR, unpacks them into a scratch root and runs
      what they installed: the headless tour, the share server with its shipped
      configuration and health check, and one share from the app that ends as a mail in
      the server's outbox.

Exits 77 (skipped) when the packaging tools are missing."""

import re
import shutil
import subprocess
import sys
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

SKIP = 77
APP_ID = "app.lumesca.Lumesca"
CONFIG = "etc/lumesca/share-server.conf"
UNIT = "usr/lib/systemd/system/lumesca-share-server.service"
NGINX_SITE = "usr/share/doc/lumesca-share-server/nginx-share-proxy.conf.example"

# Tool: the Debian package that has it.
METADATA_TOOLS = {"desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream"}
PACKAGE_TOOLS = {"cpack": "cmake", "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "file": "file"}

# Package: files it must install, and a library it must depend on.
PACKAGES = {
    "lumesca": ([
        "usr/bin/lumesca",
        f"usr/share/applications/{APP_ID}.desktop",
        f"usr/share/metainfo/{APP_ID}.metainfo.xml",
        f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    ], "libqt6gui6"),
    "lumesca-share-server": (["usr/bin/lumesca-share-server", CONFIG, UNIT, NGINX_SITE], "libcurl4"),
}


def require_tools(tools):
    missing = [f"{tool} (Debian package {package})" for tool, package in tools.items() if not shutil.which(tool)]
    if missing:
        print("SKIPPED: missing packaging tools: " + ", ".join(missing) + "; see tools/deps.sh")
        sys.exit(SKIP)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(*command, **kwargs):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True, **kwargs)
    check(done.returncode == 0, f"{' '.join(map(str, command))} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def metadata(source: Path):
    require_tools(METADATA_TOOLS)
    packaging = source / "packaging"
    desktop = packaging / f"{APP_ID}.desktop"
    metainfo = packaging / f"{APP_ID}.metainfo.xml"
    run("desktop-file-validate", desktop)
    run("appstreamcli", "validate", "--no-net", metainfo)

    entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines() if "=" in line)
    check(entry["Icon"] == APP_ID and entry["Exec"].split()[0] == "lumesca", f"desktop entry: {entry}")
    component = ET.parse(metainfo).getroot()
    check(component.findtext("id") == APP_ID, "metainfo id")
    check(component.findtext("launchable") == desktop.name, "metainfo launchable")
    icon = ET.parse(packaging / f"{APP_ID}.svg").getroot()
    check(icon.get("viewBox") == "0 0 128 128", "the icon is a square scalable drawing")
    check(f'setDesktopFileName("{APP_ID}")' in (source / "platform/qt/shell/main.cpp").read_text(), "the app names its entry")


def build_packages(build: Path, out: Path):
    run("cpack", "--config", build / "CPackConfig.cmake", "-B", out)
    debs = {}
    for deb in out.glob("*.deb"):
        debs[run("dpkg-deb", "--field", deb, "Package").strip()] = deb
    check(sorted(debs) == sorted(PACKAGES), f"packages built: {sorted(debs)}")
    return debs


def unpack(debs, root: Path, scratch: Path):
    for name, deb in debs.items():
        files, library = PACKAGES[name]
        depends = run("dpkg-deb", "--field", deb, "Depends")
        check(re.search(rf"\b{library}\b", depends), f"{name} depends on {library}: {depends}")
        run("dpkg-deb", "-x", deb, root)
        for f in files:
            check((root / f).is_file(), f"{name} installs /{f}")

    control = scratch / "control"
    run("dpkg-deb", "-e", debs["lumesca-share-server"], control)
    check((control / "conffiles").read_text().split() == [f"/{CONFIG}"], "the server config is a conffile")
    for script in ("postinst", "prerm", "postrm"):
        run("sh", "-n", control / script)
    unit = (root / UNIT).read_text()
    for line in ("DynamicUser=yes", "StateDirectory=lumesca-share-server", "NoNewPrivileges=yes",
                 "ProtectSystem=strict", "MemoryMax=128M",
                 "ExecStart=/usr/bin/lumesca-share-server --config /etc/lumesca/share-server.conf"):
        check(re.search(rf"^{re.escape(line)}$", unit, re.M), f"the unit has {line}")
    service_config = (root / CONFIG).read_text()
    for key in ("outbox", "spool"):
        check(f"\n{key} = /var/lib/lumesca-share-server/{key}\n" in service_config,
              f"the service config keeps the {key} in the state directory")
    recommends = run("dpkg-deb", "--field", debs["lumesca-share-server"], "Recommends")
    check("mail-transport-agent" in recommends, f"the server recommends a mail transport agent: {recommends}")
    if shutil.which("systemd-analyze"):
        # The unit as it would run this unpacked server.
        local = scratch / "lumesca-share-server.service"
        local.write_text(unit.replace("ExecStart=/usr/bin/", f"ExecStart={root}/usr/bin/"))
        run("systemd-analyze", "verify", local)
    else:
        print("note: systemd-analyze (Debian package systemd) not found: the unit is not verified")


def tour(app: Path, scratch: Path):
    shots = scratch / "tour"
    # The tour shares once; nothing listens on port 1, and a failed share only changes the
    # form's status line.
    harness.run_app(app, ["--tour", shots, "--scale", 1, "--share-host", "127.0.0.1:1"],
                    harness.isolated_env(scratch / "home-tour"))
    pictures = sorted(shots.glob("*.png"))
    check(len(pictures) >= 30, f"the tour wrote {len(pictures)} screenshots")
    check(all(p.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" for p in pictures), "the screenshots are PNG files")


def share(root: Path, scratch: Path):
    outbox = scratch / "outbox"
    server = harness.ShareServer(root / "usr/bin/lumesca-share-server", scratch / "server.log",
                                 ["--config", root / CONFIG, "--outbox", outbox])
    with server:
        with urllib.request.urlopen(f"http://127.0.0.1:{server.port}/healthz", timeout=10) as answer:
            check(answer.status == 200, f"/healthz answered {answer.status}")

        data = scratch / "data"
        harness.write_profile(data)
        harness.run_app(root / "usr/bin/lumesca",
                        ["--data-dir", data, "--share-host", f"127.0.0.1:{server.port}"],
                        harness.isolated_env(scratch / "home-share"), harness.SHARE_SCRIPT, scratch)
    mails = list((outbox / "new").iterdir())
    check(len(mails) == 1, f"one mail in the outbox, found {len(mails)}; server log:\n{server.log.read_text()}")
    mail = mails[0].read_text()
    check(f"To: <{harness.ADDRESS}>" in mail and "Lipstick" in mail, f"the mail:\n{mail[:2000]}")


def install(build: Path, scratch: Path):
    require_tools(PACKAGE_TOOLS)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    root = scratch / "root"
    unpack(build_packages(build, scratch / "debs"), root, scratch)
    tour(root / "usr/bin/lumesca", scratch)
    share(root, scratch)


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "metadata" and len(sys.argv) == 3:
        metadata(Path(sys.argv[2]))
    elif len(sys.argv) >= 2 and sys.argv[1] == "install" and len(sys.argv) == 4:
        install(Path(sys.argv[2]), Path(sys.argv[3]))
    else:
        sys.exit(__doc__)
    print("passed")
