#!/usr/bin/env python3
"""Save-to-"building" latency of watch mode, for bench/run: ONE JSON line on standard output.

    bench/client/watch_latency.py <pellix binary>

The real pellix runs in watch mode from a throw-away copy of the example application's folder
(the repository is never written). The copy has no tool tree of its own, so every build fails
fast; that is fine, only the announcement is measured. One WebSocket client on /livereload; each
round touches a watched .cpp (a new modification time) and takes the time until the "building"
frame arrives, then waits for the end of that build (its "error" or "reload" frame). The touch
comes at a random moment within the poll period, as an editor's save would, so the figure
samples the whole 300 ms poll cycle rather than one phase of it.

    watch_building_ms_median, watch_building_ms   ten rounds
"""
import base64
import json
import os
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 10
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOUCHED = os.path.join("app", "pages.cpp")
sys.path.insert(0, os.path.join(ROOT, "tests", "testing"))
from loopback import free_port, wait_accepting  # noqa: E402


def log(msg):
    print(f"watch_latency: {msg}", file=sys.stderr, flush=True)


def read_exact(sock, n):
    buf = b""
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            raise ConnectionError("the server closed the live-reload socket")
        buf += chunk
    return buf


def read_frame(sock):
    """One unmasked text frame from the server (RFC 6455): its payload as text."""
    head = read_exact(sock, 2)
    size = head[1] & 0x7F
    if size == 126:
        size = int.from_bytes(read_exact(sock, 2), "big")
    elif size == 127:
        size = int.from_bytes(read_exact(sock, 8), "big")
    return read_exact(sock, size).decode("utf-8", "replace")


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=60)
    key = base64.b64encode(os.urandom(16))
    sock.sendall(b"GET /livereload HTTP/1.1\r\nHost: 127.0.0.1:" + str(port).encode() +
                 b"\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 b"Sec-WebSocket-Key: " + key + b"\r\n\r\n")
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = sock.recv(1)
        if not chunk:
            raise ConnectionError("no handshake answer")
        head += chunk
    if not head.startswith(b"HTTP/1.1 101"):
        raise RuntimeError(f"handshake refused: {head[:60]!r}")
    return sock


def drain(sock, quiet=0.5):
    """Reads frames until none arrives for `quiet` seconds (the stored error of the failed first
    build arrives right after the handshake)."""
    sock.settimeout(quiet)
    try:
        while True:
            read_frame(sock)
    except socket.timeout:
        pass
    finally:
        sock.settimeout(60)


def main():
    if len(sys.argv) < 2:
        print("usage: watch_latency.py <pellix binary>", file=sys.stderr)
        return 2
    pellix = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="vorn-bench-watch-")
    server = None
    try:
        app = os.path.join(tmp, "cmd", "examples", "pellix")
        shutil.copytree(os.path.join(ROOT, "cmd", "examples", "pellix"), app,
                        ignore=shutil.ignore_patterns("app.wasm"))
        for d in ("webui", "vdom", "wasmruntime", "rsc"):
            shutil.copytree(os.path.join(ROOT, d), os.path.join(tmp, d))
        port = free_port()
        server = subprocess.Popen([pellix, "-addr", f"127.0.0.1:{port}"], cwd=app,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_accepting(port, 120, server):
            raise RuntimeError("pellix did not start")

        sock = connect(port)
        drain(sock)
        touched = os.path.join(app, TOUCHED)
        samples = []
        for i in range(ROUNDS):
            time.sleep(random.uniform(0, 0.3))
            now = time.time_ns()
            saved = time.monotonic()
            os.utime(touched, ns=(now, now))
            while True:
                msg = json.loads(read_frame(sock))
                if msg.get("type") == "building":
                    samples.append((time.monotonic() - saved) * 1000)
                    break
            while json.loads(read_frame(sock)).get("type") not in ("error", "reload"):
                pass
            log(f"round {i + 1}: building after {samples[-1]:.1f} ms")
        sock.close()
        print(json.dumps({
            "watch_building_ms_median": round(statistics.median(samples), 1),
            "watch_building_ms": [round(s, 1) for s in samples],
            "rounds": ROUNDS,
        }))
        return 0
    finally:
        if server and server.poll() is None:
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
