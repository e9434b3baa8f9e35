#!/usr/bin/env python3
"""Abuse phases of bench/server_load.sh against a share server on loopback.

  server_abuse.py burst PORT [CONNECTIONS]   that many connections at once, each one share post
  server_abuse.py slow PORT [CLIENTS]        slow-header, slow-body and idle clients, and a
                                             health check while they hang on; then a flood
                                             of idle connections and a health check in it
  server_abuse.py cases PORT OUTBOX          every injection and oversize case once, then the
                                             mails in the outbox checked
  server_abuse.py headers PORT [CONNECTIONS] each connection sends 60 MB of headers as fast
                                             as it can

Each phase prints "name: value" lines and stops by itself within about twenty seconds.
The exit status is 1 when a case or a mail is not as expected.
"""
import email.parser
import email.policy
import os
import selectors
import socket
import sys
import time
import urllib.parse

HOST = "127.0.0.1"
FLOOD = 200  # idle connections of the flood in the slow phase
SHARE_PATH = "/tools/email_makeup_list.php"
SLOTS = [
    ("Foundation_Color", "Foundation_Product", "Foundation_Description", "Foundation_Product_Link"),
    ("Eye_Shadow_Color", "Eye_Shadow_Product", "Eye_Shadow_Description", "Eye_Shadow_Product_Link"),
    ("Eye_Crease_Color", "Eye_Crease_Product", "Eye_Crease_Description", "Eye_Crease_Product_Link"),
    ("Eye_Liner_Color", "Eye_Liner_Product", "Eye_Liner_Description", "Eye_Liner_Product_Link"),
    ("Mascara_Color", "Mascara_Product", "Mascara_Description", "Mascara_Product_Link"),
    ("Blush_Color", "Blush_Product", "Blush_Description", "Blush_Product_Link"),
    ("Lip_Liner_Color", "Lip_Liner_Product", "Lip_Liner_Description", "Lip_Liner_Product_Link"),
    ("Lip_Gloss_Color", "Lip_Gloss_Product", "Lip_Gloss_Description", "Lip_Gloss_Product_Link"),
    ("Lipstick_Color", "Lipstick_Product", "Lipstick_Description", "Lipstick_Link"),
]
MAIL_HEADERS = ["Date", "From", "To", "Subject", "Message-ID", "MIME-Version", "Content-Type"]


def share_variables(recipient="abuse@lumesca.example", **overrides):
    variables = [("emailAddress", recipient)]
    for i, names in enumerate(SLOTS, 1):
        values = [f"Shade {i}", f"LM-{100 + i}", "Blend with a brush.", f"www.lumesca.example/p/{100 + i}"]
        variables += list(zip(names, values))
    return [(name, overrides.get(name, value)) for name, value in variables]


def form(variables):
    return "&".join(urllib.parse.quote(n, safe="") + "=" + urllib.parse.quote(v, safe="")
                    for n, v in variables).encode()


def request(body, content_type="application/x-www-form-urlencoded", method="POST", path=SHARE_PATH,
            extra=b"", length=None):
    head = f"{method} {path} HTTP/1.1\r\nHost: {HOST}\r\n".encode()
    if content_type is not None:
        head += f"Content-Type: {content_type}\r\n".encode()
    if length is None:
        length = str(len(body))
    if length != "":
        head += f"Content-Length: {length}\r\n".encode()
    return head + extra + b"\r\n" + body


def chunked(body, size=4096):
    out = b""
    for at in range(0, len(body), size):
        piece = body[at:at + size]
        out += b"%x\r\n" % len(piece) + piece + b"\r\n"
    return out + b"0\r\n\r\n"


def status_of(answer):
    if not answer.startswith(b"HTTP/1.") or len(answer) < 12:
        return 0
    try:
        return int(answer[9:12])
    except ValueError:
        return 0


def answer_status(s):
    """The status of the answer on s, 0 when none came."""
    answer = b""
    try:
        while len(answer) < 12:
            piece = s.recv(4096)
            if not piece:
                break
            answer += piece
    except OSError:
        pass
    return status_of(answer)


def exchange(data, timeout=8.0):
    """Sends data on a fresh connection; the status of the answer, 0 when none came."""
    with socket.create_connection((HOST, PORT), timeout=timeout) as s:
        try:
            s.sendall(data)
        except OSError:
            pass  # refused midway: the answer may still be there
        return answer_status(s)


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def burst(connections):
    """Opens every connection at once, then posts a share on each as soon as it is writable."""
    data = request(form(share_variables()))
    selector = selectors.DefaultSelector()
    started = time.monotonic()
    states = {}
    refused = 0
    for _ in range(connections):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        err = s.connect_ex((HOST, PORT))
        if err not in (0, 115):  # EINPROGRESS
            refused += 1
            s.close()
            continue
        states[s] = {"sent": False, "answer": b"", "start": time.monotonic()}
        selector.register(s, selectors.EVENT_WRITE)
    statuses, latencies, reset, unanswered = {}, [], 0, 0
    deadline = started + 20
    while states and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=0.5):
            s = key.fileobj
            st = states[s]
            try:
                if not st["sent"]:
                    if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                        raise ConnectionRefusedError
                    s.sendall(data)
                    st["sent"] = True
                    selector.modify(s, selectors.EVENT_READ)
                    continue
                piece = s.recv(4096)
                st["answer"] += piece
                if piece:
                    continue
            except (ConnectionRefusedError, ConnectionResetError, BrokenPipeError, BlockingIOError) as e:
                if isinstance(e, BlockingIOError):
                    continue
                if not st["answer"]:
                    if st["sent"]:
                        reset += 1
                    else:
                        refused += 1
                    selector.unregister(s)
                    s.close()
                    del states[s]
                    continue
            status = status_of(st["answer"])
            statuses[status] = statuses.get(status, 0) + 1
            latencies.append(time.monotonic() - st["start"])
            selector.unregister(s)
            s.close()
            del states[s]
    for s in list(states):
        unanswered += 1
        s.close()
    wall = time.monotonic() - started
    answered = sum(statuses.values())
    print(f"burst connections: {connections}")
    print(f"burst accepted (answered): {answered}")
    for status in sorted(statuses):
        print(f"burst status {status}: {statuses[status]}")
    print(f"burst refused at connect: {refused}")
    print(f"burst reset unanswered: {reset}")
    print(f"burst still waiting at 20 s: {unanswered}")
    print(f"burst p99 latency ms: {percentile(latencies, 99) * 1000:.1f}")
    print(f"burst wall s: {wall:.2f}")
    return 0 if answered + refused + reset == connections and statuses.get(0, 0) == 0 else 1


def slow(clients):
    """Clients that trickle their header, trickle their body, or send nothing at all."""
    body = form(share_variables())
    head = request(b"", length=str(len(body)))
    kinds = {
        "slow header": (request(body), 1),         # the whole request, one byte at a time
        "slow body": (head + body, len(head) + 1),  # the head at once, then the body trickling
        "idle": (b"", 0),
    }
    sockets = []
    for kind, (data, first) in kinds.items():
        for _ in range(clients):
            s = socket.create_connection((HOST, PORT), timeout=5)
            s.setblocking(False)
            if first:
                s.sendall(data[:first])
            sockets.append({"kind": kind, "sock": s, "data": data, "at": first, "answer": b"",
                            "start": time.monotonic(), "end": None})
    time.sleep(0.5)
    probe_start = time.monotonic()
    probe = exchange(b"GET /healthz HTTP/1.1\r\nHost: " + HOST.encode() + b"\r\n\r\n", timeout=5)
    probe_ms = (time.monotonic() - probe_start) * 1000
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and any(c["end"] is None for c in sockets):
        for c in sockets:
            if c["end"] is not None:
                continue
            s = c["sock"]
            try:
                piece = s.recv(4096)
                c["answer"] += piece
                if not piece:
                    c["end"] = time.monotonic()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                c["end"] = time.monotonic()
                continue
            if c["at"] < len(c["data"]) and c["data"]:
                try:
                    s.send(c["data"][c["at"]:c["at"] + 1])
                    c["at"] += 1
                except BlockingIOError:
                    pass
                except OSError:
                    c["end"] = time.monotonic()
        time.sleep(0.2)
    failed = 0
    for kind in kinds:
        group = [c for c in sockets if c["kind"] == kind]
        cut = [c for c in group if c["end"] is not None]
        answered_408 = sum(1 for c in group if status_of(c["answer"]) == 408)
        seconds = [c["end"] - c["start"] for c in cut]
        print(f"{kind} clients: {len(group)}")
        print(f"{kind} answered 408: {answered_408}")
        print(f"{kind} cut off: {len(cut)}")
        print(f"{kind} max seconds to cut off: {max(seconds) if seconds else 0:.1f}")
        failed += len(group) - len(cut)
        for c in group:
            c["sock"].close()
    print(f"healthz during slow clients: {probe} in {probe_ms:.0f} ms")

    # Far more idle connections than the server serves at once: how long a newcomer waits.
    idle = []
    try:
        for _ in range(FLOOD):
            idle.append(socket.create_connection((HOST, PORT), timeout=5))
    except OSError:
        pass
    time.sleep(0.3)
    flood_start = time.monotonic()
    try:
        flood_probe = exchange(b"GET /healthz HTTP/1.1\r\nHost: " + HOST.encode() + b"\r\n\r\n", timeout=30)
    except OSError:
        flood_probe = 0
    print(f"idle flood connections: {len(idle)}")
    print(f"healthz during idle flood: {flood_probe} in {(time.monotonic() - flood_start) * 1000:.0f} ms")
    for s in idle:
        s.close()
    return 0 if failed == 0 and probe == 200 and flood_probe in (200, 503) else 1


def cases(outbox):
    """Every injection and oversize case once, each on a fresh connection."""
    valid = form(share_variables())
    big_value = "x" * 2049
    too_many = b"&".join(b"v%d=1" % i for i in range(70))
    table = [
        ("valid share", request(valid), {202}),
        ("recipient CRLF Bcc", request(form(share_variables("a@lumesca.example\r\nBcc: v@victim.example"))), {400}),
        ("recipient LF only", request(form(share_variables("a@lumesca.example\nBcc: v@victim.example"))), {400}),
        ("recipient list", request(form(share_variables("a@lumesca.example, b@victim.example"))), {400}),
        ("recipient display name", request(form(share_variables("Eve <eve@victim.example>"))), {400}),
        ("recipient percent route", request(form(share_variables("a%b@lumesca.example"))), {400}),
        ("recipient too long", request(form(share_variables("a" * 65 + "@lumesca.example"))), {400}),
        ("value CRLF header", request(form(share_variables(Lipstick_Color="Red\r\nSubject: owned"))), {400}),
        ("value bare CR", request(form(share_variables(Blush_Product="a\rb"))), {400}),
        ("value NUL", request(form(share_variables(Mascara_Product="a\0b"))), {400}),
        ("value C1 NEL", request(form(share_variables(Blush_Color="a\u0085b"))), {400}),
        ("value LINE SEPARATOR", request(form(share_variables(Blush_Color="a\u2028b"))), {202}),
        ("value invalid UTF-8", request(valid + b"&Foundation_Color=%FF%FE"), {400}),
        ("value HTML", request(form(share_variables(Eye_Liner_Description="<script>alert(1)</script>"))), {202}),
        ("malformed escape", request(b"emailAddress=a%40lumesca.example&Blush_Color=%G1"), {400}),
        ("variable twice", request(valid + b"&Blush_Color=again"), {400}),
        ("too many variables", request(too_many), {400}),
        ("field over limit", request(form(share_variables(Lipstick_Description=big_value))), {413}),
        ("body over limit", request(valid + b"&pad=" + b"p" * 70000), {413}),
        ("body over limit chunked",
         request(b"", length="", extra=b"Transfer-Encoding: chunked\r\n") + chunked(valid + b"&pad=" + b"p" * 70000),
         {413}),
        ("huge Content-Length", request(valid, length="1000000000000000"), {413}),
        ("Content-Length not a number", request(valid, length="12abc"), {400}),
        ("Content-Length negative", request(valid, length="-1"), {400}),
        ("Content-Length and chunked", request(b"", extra=b"Transfer-Encoding: chunked\r\n") + chunked(valid),
         {400}),
        ("two Content-Length", request(valid, extra=b"Content-Length: 3\r\n"), {400}),
        ("chunked only", request(b"", length="", extra=b"Transfer-Encoding: chunked\r\n") + chunked(valid), {202}),
        ("xchunked and Content-Length", request(valid, extra=b"Transfer-Encoding: xchunked\r\n"), {400}),
        ("folded header", request(valid, extra=b"X-A: one\r\n two\r\n"), {400}),
        ("no Host", request(valid).replace(b"Host: 127.0.0.1\r\n", b""), {400}),
        ("two Hosts", request(valid, extra=b"Host: other.example\r\n"), {400}),
        ("POST without a length", request(valid, length=""), {411}),
        ("link to another host", request(form(share_variables(Lipstick_Link="evil.example/login"))), {422}),
        ("right-to-left override", request(form(share_variables(Blush_Product="Blush \u202etxt.exe"))), {422}),
        ("wrong content type", request(valid, content_type="text/plain"), {415}),
        ("multipart content type", request(valid, content_type="multipart/form-data; boundary=x"), {415}),
        ("no content type", request(valid, content_type=None), {415}),
        ("GET on share path", request(b"", method="GET", content_type=None, length=""), {405}),
        ("unknown path", request(valid, path="/tools/other.php"), {404}),
        ("path traversal", request(b"", method="GET", path="/../../etc/passwd", content_type=None, length=""),
         {400, 404}),
        ("header line 100 KB", request(valid, extra=b"X-Long: " + b"a" * 100000 + b"\r\n"), {431}),
        ("2000 headers", request(valid, extra=b"".join(b"X-H%d: v\r\n" % i for i in range(2000))), {431}),
        ("URI 100 KB", request(b"", method="GET", path="/" + "a" * 100000, content_type=None, length=""), {414}),
        ("CRLF in request line", b"POST /tools/email_makeup_list.php\r\nX: y HTTP/1.1\r\n\r\n", {0, 400, 404, 405}),
        ("NUL in header", request(valid, extra=b"X-Nul: a\0b\r\n"), {400}),
        ("CR in header", request(valid, extra=b"X-Cr: a\rb\r\n"), {400}),
        ("not HTTP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, {0, 400, 408}),
        ("health HEAD", b"HEAD /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {200}),
    ]
    failed = 0
    for name, data, expected in table:
        try:
            status = exchange(data)
        except OSError as error:
            status = f"error {error.__class__.__name__}"
        ok = status in expected
        failed += not ok
        want = "/".join(str(s) for s in sorted(expected))
        print(f"case {name}: {status}{'' if ok else f' (expected {want})'}")
    print(f"cases as expected: {len(table) - failed} of {len(table)}")
    alive = exchange(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") == 200
    print(f"server alive after cases: {'yes' if alive else 'no'}")
    return (0 if failed == 0 and alive else 1) | check_outbox(outbox)


def headers(connections, megabytes=60):
    """Each connection sends megabytes of header lines as fast as it goes; each must be answered."""
    import threading
    line = b"X-Flood: " + b"a" * 4000 + b"\r\n"  # each line within what parsers take
    results = [None] * connections

    def attack(i):
        started = time.monotonic()
        sent = 0
        with socket.create_connection((HOST, PORT), timeout=10) as s:
            try:
                s.sendall(f"GET /healthz HTTP/1.1\r\nHost: {HOST}\r\n".encode())
                while sent < megabytes << 20:
                    s.sendall(line)
                    sent += len(line)
            except OSError:
                pass  # answered and closed midway
            results[i] = (answer_status(s), sent, time.monotonic() - started)

    threads = [threading.Thread(target=attack, args=(i,)) for i in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    answered = sum(1 for status, _, _ in results if status == 431)
    print(f"header flood connections: {connections} of {megabytes} MB each")
    print(f"header flood answered 431: {answered}")
    print(f"header flood MB sent before the answer, max: {max(sent for _, sent, _ in results) / (1 << 20):.2f}")
    print(f"header flood longest connection ms: {max(took for _, _, took in results) * 1000:.0f}")
    return 0 if answered == connections else 1


def check_outbox(outbox):
    """Every delivered mail: seven headers, none spanning lines, CRLF only, lines within 998."""
    directory = os.path.join(outbox, "new")
    names = sorted(os.listdir(directory)) if os.path.isdir(directory) else []
    parser = email.parser.BytesHeaderParser(policy=email.policy.compat32)
    bad = 0
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            raw = f.read()
        lines = raw.split(b"\r\n")
        problems = []
        if not raw.endswith(b"\r\n") or any(b"\r" in line or b"\n" in line for line in lines):
            problems.append("a line end other than CRLF")
        if any(len(line) > 998 for line in lines):
            problems.append("a line over 998 octets")
        headers = parser.parsebytes(raw)
        if headers.keys() != MAIL_HEADERS:
            problems.append(f"headers {headers.keys()}")
        head = raw.split(b"\r\n\r\n", 1)[0]
        if any(line.startswith((b"Bcc", b"Cc", b"Subject: owned")) for line in head.split(b"\r\n")):
            problems.append("an injected header")
        if problems:
            bad += 1
            if bad <= 3:
                print(f"mail {name}: {', '.join(problems)}")
    print(f"outbox mails: {len(names)}")
    print(f"outbox mails malformed: {bad}")
    return 0 if bad == 0 and names else 1


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("burst", "slow", "cases", "headers"):
        sys.exit(__doc__)
    PORT = int(sys.argv[2])
    if sys.argv[1] == "burst":
        sys.exit(burst(int(sys.argv[3]) if len(sys.argv) > 3 else 500))
    if sys.argv[1] == "slow":
        sys.exit(slow(int(sys.argv[3]) if len(sys.argv) > 3 else 8))
    if sys.argv[1] == "headers":
        sys.exit(headers(int(sys.argv[3]) if len(sys.argv) > 3 else 8))
    sys.exit(cases(sys.argv[3]))
