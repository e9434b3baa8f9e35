#!/usr/bin/env python3
"""A local SMTP sink for the share server's tests.

Accepts mail on 127.0.0.1, optionally only after AUTH with one login, and writes each
message to DIR/<n>.eml: envelope lines ("from:", "rcpt:" per recipient, "auth:", "helo:"
with the client's EHLO name), a blank
line, then the message as received. Prints "READY <port>" once it accepts connections and
runs until stdin closes or it is terminated.

Faults for the delivery tests: --reply CODE answers the first --times messages with CODE
after their data instead of taking them; --delay SECONDS waits that long before answering
the data. --journal FILE gets one line per message received, the reply code it was given.
--tls-cert and --tls-key make it offer STARTTLS with that certificate and require it.
"""
import asyncio
import argparse
import logging
import os
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


REPLIES = {4: "4.3.0 try again later", 5: "5.7.1 refused"}


class DirectoryHandler:
    def __init__(self, directory, fault):
        self.directory = directory
        self.fault = fault
        self.count = 0
        self.received = 0
        self.lock = threading.Lock()

    def note(self, code):
        if self.fault.journal:
            with open(self.fault.journal, "a") as journal:
                journal.write(f"{code}\n")

    async def handle_DATA(self, server, session, envelope):
        if self.fault.delay:
            await asyncio.sleep(self.fault.delay)
        with self.lock:
            self.received += 1
            refuse = self.fault.reply and self.received <= self.fault.times
        if refuse:
            self.note(self.fault.reply)
            return f"{self.fault.reply} {REPLIES[self.fault.reply // 100]}"
        with self.lock:
            self.count += 1
            name = f"{self.count}.eml"
        lines = [f"from: {envelope.mail_from}"]
        lines += [f"rcpt: {rcpt}" for rcpt in envelope.rcpt_tos]
        if session.authenticated:
            lines.append(f"auth: {session.auth_data}")
        lines.append(f"helo: {session.host_name}")
        staged = os.path.join(self.directory, "." + name)
        with open(staged, "wb") as out:
            out.write(("\n".join(lines) + "\n\n").encode())
            out.write(envelope.original_content)
        os.rename(staged, os.path.join(self.directory, name))
        self.note(250)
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
    parser.add_argument("--reply", type=int, choices=[421, 450, 451, 452, 550, 552, 554])
    parser.add_argument("--times", type=int, default=1)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--journal")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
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

    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        options.update(tls_context=context, require_starttls=True)
        # Handshakes the client refuses are what the TLS tests are after, not errors.
        logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    port = free_port()
    controller = Controller(DirectoryHandler(args.directory, args), hostname="127.0.0.1", port=port, **options)
    controller.start()
    print(f"READY {port}", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
