#!/usr/bin/env python3
"""A local SMTP sink for the share server's tests.

Accepts mail on 127.0.0.1, optionally only after AUTH with one login, and writes each
message to DIR/<n>.eml: envelope lines ("from:", "rcpt:" per recipient, "auth:"), a blank
line, then the message as received. Prints "READY <port>" once it accepts connections and
runs until stdin closes or it is terminated.
"""
import argparse
import logging
import os
import socket
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class DirectoryHandler:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            name = f"{self.count}.eml"
        lines = [f"from: {envelope.mail_from}"]
        lines += [f"rcpt: {rcpt}" for rcpt in envelope.rcpt_tos]
        if session.authenticated:
            lines.append(f"auth: {session.auth_data}")
        staged = os.path.join(self.directory, "." + name)
        with open(staged, "wb") as out:
            out.write(("\n".join(lines) + "\n\n").encode())
            out.write(envelope.original_content)
        os.rename(staged, os.path.join(self.directory, name))
        return "250 OK"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    # Plain AUTH without TLS is what the tests want; keep aiosmtpd's warnings about it quiet.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()

    options = {}
    if args.user:
        def authenticate(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login.decode() == args.user
                  and auth_data.password.decode() == args.password)
            if ok:
                return AuthResult(success=True, auth_data=args.user)
            # Not handled: the server itself then answers 535.
            return AuthResult(success=False, handled=False)
        options = dict(authenticator=authenticate, auth_required=True, auth_require_tls=False)

    port = free_port()
    controller = Controller(DirectoryHandler(args.directory), hostname="127.0.0.1", port=port, **options)
    controller.start()
    print(f"READY {port}", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
