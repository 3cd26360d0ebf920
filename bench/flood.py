#!/usr/bin/env python3
"""Holds many idle connections and slow senders against the dev server (loopback only) and
measures a normal request's latency meanwhile, and the server's thread count.

    bench/flood.py [IDLE] [SLOW]     defaults 15000 and 1000

Bounded: connections are opened once, held for the measurement (a few seconds) and closed;
each slow sender sends one header byte per second. The descriptor limit of one process (hard
limit) bounds IDLE + SLOW on the client side; the server is started pinned to 4 cores.
"""
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VORN_BUILD_DIR") or os.path.join(ROOT, "build", "default")
APP = os.path.join(ROOT, "cmd", "examples", "pellix")
sys.path.insert(0, os.path.join(ROOT, "tests", "testing"))
from loopback import free_port  # noqa: E402
IDLE = int(sys.argv[1]) if len(sys.argv) > 1 else 15000
SLOW = int(sys.argv[2]) if len(sys.argv) > 2 else 1000


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return -1


def timed_get(port, path="/file4k.txt"):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    assert data.startswith(b"HTTP/1.1 200"), data[:80]
    return (time.perf_counter() - start) * 1000


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    work = tempfile.mkdtemp(prefix="vorn-flood-")
    app = os.path.join(work, "pellix")
    shutil.copytree(APP, app)
    with open(os.path.join(app, "wwwroot", "file4k.txt"), "wb") as f:
        f.write(b"x" * 4096)
    port = free_port()
    proc = subprocess.Popen(["taskset", "-c", "0,1,2,3", os.path.join(BUILD, "bin", "pellix"),
                             "-watch=false", "-addr", f"127.0.0.1:{port}"], cwd=app,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    held = []
    try:
        for _ in range(100):
            try:
                timed_get(port)
                break
            except OSError:
                time.sleep(0.1)
        base = threads(proc.pid)
        quiet = sorted(timed_get(port) for _ in range(200))
        for i in range(IDLE + SLOW):
            s = socket.socket()
            s.setblocking(True)
            s.connect(("127.0.0.1", port))
            held.append(s)
        slow = held[IDLE:]
        for s in slow:
            s.sendall(b"G")
        lat = []
        deadline = time.time() + 5
        sent = 0
        while time.time() < deadline:
            lat.append(timed_get(port))
            if int(time.time() * 1000) % 1000 < 20 and sent < 5:
                for s in slow:
                    s.sendall(b"E")
                sent += 1
        lat.sort()
        busy_threads = threads(proc.pid)
        p = lambda xs, q: xs[min(len(xs) - 1, int(len(xs) * q))]
        print(f"server threads: {base} at rest, {busy_threads} with {IDLE} idle and {SLOW} slow connections held")
        print(f"normal request, quiet: p50 {p(quiet, .5):.2f} ms, p99 {p(quiet, .99):.2f} ms")
        print(f"normal request, {len(lat)} while held: p50 {p(lat, .5):.2f} ms, p99 {p(lat, .99):.2f} ms, max {lat[-1]:.2f} ms")
    finally:
        for s in held:
            s.close()
        proc.terminate()
        proc.wait(timeout=10)
        err = proc.stderr.read().decode(errors="replace").strip()
        if err:
            print("server log:\n" + err)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
