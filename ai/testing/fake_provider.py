#!/usr/bin/python3
"""A scriptable stand-in for the AI providers, on 127.0.0.1 only.

It answers each request (the clients' POSTs, and the GETs of the model
lists) with the next reply scripted for its path, the query included
("/v1/models?limit=100&after_id=m99" is a path of its own), and records
every request (method, path, headers in order, body) and when the client
closed its connection. Tests drive it over standard input and output, one
JSON object a line:

  start      fake_provider.py [--bind ADDRESS]... [--tls CERT KEY] [--proxy]
             prints {"port": N} once it listens (every --bind on that port;
             127.0.0.1 when none is given)
  script     {"op": "script", "path": P, "replies": [REPLY, ...]}  -> {"ok": true}
             queues replies for P, answered in order; a path with none left
             answers 404
  requests   {"op": "requests"} -> {"requests": [REQUEST, ...]}
  closed     {"op": "closed", "index": I, "timeout": SECONDS}
             -> {"closed_at": T} once request I's connection is closed, or {"closed_at": null}
  now        {"op": "now"} -> {"now": T}   (T: the system's monotonic clock, seconds)
  quit       {"op": "quit"}

A REPLY: {"status": 200, "headers": [[name, value], ...],
          "pieces": [text, ...] or "pieces_b64": [base64, ...],
          "framing": "chunked" | "length" | "close",
          "pause_ms": gap before each piece,
          "head_delay_ms": wait before the head,
          "after": "end" | "stall" | "cut",
          "silent": true (no answer at all: wait for the client to go),
          "repeat": true (answers every later request too)}
  "stall" keeps the connection open, sending nothing, until the client
  closes it; "cut" stops short of what the framing promised and closes
  ("close" framing: with a reset).

With --proxy it is an HTTP proxy instead: it records each request line and
headers, tunnels CONNECT host:port to 127.0.0.1:port, and refuses anything
else with 502.

  make-certs DIR   writes a test authority (ca.pem), a certificate it
                   signed for provider.test (server.pem, server.key) and a
                   self-signed one for the same name (selfsigned.pem,
                   selfsigned.key), with the openssl program.
"""

import base64
import json
import os
import select
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time

LOCK = threading.Condition()
SCRIPTS = {}
REQUESTS = []


def now():
    return time.monotonic()


def record(entry):
    with LOCK:
        entry["index"] = len(REQUESTS)
        entry["closed_at"] = None
        entry["received_at"] = now()
        REQUESTS.append(entry)
        LOCK.notify_all()
        return entry["index"]


def mark_closed(index):
    with LOCK:
        if REQUESTS[index]["closed_at"] is None:
            REQUESTS[index]["closed_at"] = now()
        LOCK.notify_all()


def next_reply(path):
    with LOCK:
        queue = SCRIPTS.get(path)
        if queue:
            return queue[0] if queue[0].get("repeat") else queue.pop(0)
    return {"status": 404, "headers": [["Content-Type", "application/json"]],
            "pieces": ['{"error":{"message":"nothing scripted for ' + path + '"}}'], "framing": "length"}


def wait_for_close(sock, index):
    """Blocks until the client closes (or resets) the connection."""
    try:
        sock.settimeout(None)
        while True:
            data = sock.recv(65536)
            if not data:
                break
    except (OSError, ssl.SSLError):
        pass
    mark_closed(index)


def read_head(sock):
    """The request's head as bytes up to the blank line, and what followed it."""
    data = b""
    while b"\r\n\r\n" not in data:
        more = sock.recv(65536)
        if not more:
            return None, b""
        data += more
    head, _, rest = data.partition(b"\r\n\r\n")
    return head, rest


def parse_head(head):
    lines = head.decode("latin-1").split("\r\n")
    method, target, version = (lines[0].split(" ", 2) + ["", ""])[:3]
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append([name, value.strip()])
    return method, target, version, headers


def header(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


def read_body(sock, headers, rest):
    length = header(headers, "Content-Length")
    if length is not None:
        want = int(length)
        while len(rest) < want:
            more = sock.recv(65536)
            if not more:
                break
            rest += more
        return rest[:want]
    return rest


def pieces_of(reply):
    if "pieces_b64" in reply:
        return [base64.b64decode(p) for p in reply["pieces_b64"]]
    return [p.encode("utf-8") for p in reply.get("pieces", [])]


def send_reply(sock, reply, index):
    if reply.get("silent"):
        wait_for_close(sock, index)
        return
    time.sleep(reply.get("head_delay_ms", 0) / 1000.0)
    pieces = pieces_of(reply)
    framing = reply.get("framing", "chunked")
    after = reply.get("after", "end")
    status = reply.get("status", 200)
    head = "HTTP/1.1 %d %s\r\n" % (status, reply.get("reason", "Scripted"))
    for name, value in reply.get("headers", []):
        head += "%s: %s\r\n" % (name, value)
    total = sum(len(p) for p in pieces)
    if framing == "chunked":
        head += "Transfer-Encoding: chunked\r\n"
    elif framing == "length":
        head += "Content-Length: %d\r\n" % (total + (100 if after == "cut" else 0))
    head += "Connection: close\r\n\r\n"
    try:
        sock.sendall(head.encode("latin-1"))
        for piece in pieces:
            time.sleep(reply.get("pause_ms", 0) / 1000.0)
            if framing == "chunked":
                sock.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")
            else:
                sock.sendall(piece)
        if after == "stall":
            wait_for_close(sock, index)
            return
        if after == "end" and framing == "chunked":
            sock.sendall(b"0\r\n\r\n")
        if after == "cut" and framing == "close":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except (OSError, ssl.SSLError):
        pass
    try:
        sock.close()
    except OSError:
        pass
    mark_closed(index)


class ProviderHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        if isinstance(sock, ssl.SSLSocket):
            try:
                sock.do_handshake()
            except (OSError, ssl.SSLError) as error:
                record({"method": "", "path": "", "headers": [], "body": "", "tls_failed": str(error)})
                return
        try:
            head, rest = read_head(sock)
        except (OSError, ssl.SSLError):
            return
        if head is None:
            return
        method, path, version, headers = parse_head(head)
        body = read_body(sock, headers, rest)
        index = record({"method": method, "path": path, "version": version, "headers": headers,
                        "body": body.decode("utf-8", "replace"), "peer": self.client_address[0]})
        send_reply(sock, next_reply(path), index)


def pipe(a, b, index):
    sockets = [a, b]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [])
            for s in readable:
                data = s.recv(65536)
                if not data:
                    raise EOFError
                (b if s is a else a).sendall(data)
    except (OSError, EOFError):
        pass
    for s in sockets:
        try:
            s.close()
        except OSError:
            pass
    mark_closed(index)


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        head, rest = read_head(sock)
        if head is None:
            return
        method, target, version, headers = parse_head(head)
        index = record({"method": method, "path": target, "version": version, "headers": headers, "body": "",
                        "proxy": True})
        if method != "CONNECT":
            sock.sendall(b"HTTP/1.1 502 Not Here\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            sock.close()
            mark_closed(index)
            return
        port = int(target.rsplit(":", 1)[1])
        upstream = socket.create_connection(("127.0.0.1", port))
        sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        if rest:
            upstream.sendall(rest)
        pipe(sock, upstream, index)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, family, handler, tls):
        self.address_family = family
        self.tls = tls
        super().__init__(address, handler)

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls:
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address


def serve(args):
    binds, tls, handler = [], None, ProviderHandler
    i = 0
    while i < len(args):
        if args[i] == "--bind":
            binds.append(args[i + 1])
            i += 2
        elif args[i] == "--tls":
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(args[i + 1], args[i + 2])
            i += 3
        elif args[i] == "--proxy":
            handler = ProxyHandler
            i += 1
        else:
            raise SystemExit("unknown argument " + args[i])
    if not binds:
        binds = ["127.0.0.1"]
    port = 0
    for address in binds:
        family = socket.AF_INET6 if ":" in address else socket.AF_INET
        server = Server((address, port), family, handler, tls)
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
    answer({"port": port})
    control()


def answer(value):
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def control():
    for line in sys.stdin:
        if not line.strip():
            continue
        command = json.loads(line)
        op = command.get("op")
        if op == "script":
            with LOCK:
                SCRIPTS.setdefault(command["path"], []).extend(command["replies"])
            answer({"ok": True})
        elif op == "requests":
            with LOCK:
                answer({"requests": REQUESTS})
        elif op == "closed":
            deadline = now() + command.get("timeout", 5)
            with LOCK:
                index = command["index"]
                while (index >= len(REQUESTS) or REQUESTS[index]["closed_at"] is None) and now() < deadline:
                    LOCK.wait(max(0.0, deadline - now()))
                closed = REQUESTS[index]["closed_at"] if index < len(REQUESTS) else None
            answer({"closed_at": closed})
        elif op == "now":
            answer({"now": now()})
        elif op == "quit":
            answer({"ok": True})
            break
    os._exit(0)


def make_certs(folder):
    def run(*args):
        subprocess.run(["openssl"] + list(args), cwd=folder, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Invented Test Authority")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=provider.test")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:provider.test\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    run("req", "-x509", *ec, "-keyout", "selfsigned.key", "-out", "selfsigned.pem", "-days", "2",
        "-subj", "/CN=provider.test", "-addext", "subjectAltName=DNS:provider.test")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make-certs":
        make_certs(sys.argv[2])
    else:
        serve(sys.argv[1:])
