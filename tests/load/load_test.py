#!/usr/bin/env python3
"""Load test of the real dev server on loopback.

500 keep-alive HTTP clients mix page requests, file requests and server-component events for
DURATION seconds while 200 live-reload sockets receive the broadcasts of rebuilds that the test
provokes by touching a watched source. Passes when no request failed, every socket stayed
connected and got every broadcast, and the server's memory at the end is no larger than after
warm-up (within a small allowance).

Usage: load_test.py PELLIX_BINARY RSC_BODIES_TOOL [DURATION]
The server runs from a throw-away copy of the example application's folder, so the test never
writes into the source tree, and the request bodies are made by RSC_BODIES_TOOL in the test's
own temporary folder, so two runs at once (two test commands over one build tree) never remove
or rewrite each other's.
"""
import asyncio
import base64
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HTTP_CLIENTS = 500
WS_CLIENTS = 200
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "testing"))
from loopback import free_port, wait_accepting  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


async def read_response(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1])
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    body = await reader.readexactly(length)
    return status, body


class Stats:
    def __init__(self):
        self.requests = 0
        self.failures = []


async def http_client(port, n, bodies, stop, stats):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    kinds = ("page", "file", "rsc")
    i = n
    try:
        while not stop.is_set():
            kind = kinds[i % 3]
            i += 1
            if kind == "page":
                req = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
            elif kind == "file":
                req = b"GET /wasmboot.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
            else:
                body = bodies[i % len(bodies)]
                req = (b"POST /rsc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                       b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            writer.write(req)
            await writer.drain()
            status, payload = await asyncio.wait_for(read_response(reader), 30)
            if status != 200 or (kind == "page" and b'<div id="app">' not in payload):
                stats.failures.append(f"{kind}: status {status}")
                return
            stats.requests += 1
    except Exception as e:  # a dropped connection is a failure of the server under test
        stats.failures.append(f"http client {n}: {type(e).__name__}: {e}")
    finally:
        writer.close()


async def ws_client(port, n, stop, received, failures):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        key = base64.b64encode(os.urandom(16))
        writer.write(b"GET /livereload HTTP/1.1\r\nHost: 127.0.0.1:" + str(port).encode() +
                     b"\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                     b"Sec-WebSocket-Key: " + key + b"\r\n\r\n")
        await writer.drain()
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 30)
        if not head.startswith(b"HTTP/1.1 101"):
            failures.append(f"ws {n}: handshake {head[:40]!r}")
            return
        while not stop.is_set():
            try:
                hdr = await asyncio.wait_for(reader.readexactly(2), 1)
            except asyncio.TimeoutError:
                continue
            size = hdr[1] & 0x7F
            if size == 126:
                size = int.from_bytes(await reader.readexactly(2), "big")
            elif size == 127:
                size = int.from_bytes(await reader.readexactly(8), "big")
            payload = await reader.readexactly(size)
            received[n].append(payload)
        writer.close()
    except Exception as e:
        failures.append(f"ws {n}: {type(e).__name__}: {e}")


async def main():
    # 700 sockets on each side: lift the soft descriptor limit (inherited by the server).
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    pellix, bodies_tool = sys.argv[1], sys.argv[2]
    duration = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    tmp = tempfile.mkdtemp(prefix="vorn-load-")
    try:
        bodies_dir = os.path.join(tmp, "bodies")
        os.makedirs(bodies_dir)
        if subprocess.run([bodies_tool, bodies_dir]).returncode != 0:
            raise SystemExit("could not make the server-component request bodies")
        bodies = [open(os.path.join(bodies_dir, f), "rb").read() for f in sorted(os.listdir(bodies_dir))]
        app = os.path.join(tmp, "cmd", "examples", "pellix")
        shutil.copytree(os.path.join(ROOT, "cmd", "examples", "pellix"), app,
                        ignore=shutil.ignore_patterns("app.wasm"))
        for d in ("webui", "vdom", "wasmruntime", "rsc"):
            os.makedirs(os.path.join(tmp, d), exist_ok=True)
        # The copy has no tool tree of its own, so every rebuild fails fast and is broadcast
        # as an error; the test is about the broadcasts, not the build.
        port = free_port()
        server = subprocess.Popen([pellix, "-addr", f"127.0.0.1:{port}"], cwd=app,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not wait_accepting(port, 120, server):
            raise SystemExit("server did not start")

        stop = asyncio.Event()
        stats = Stats()
        received = [[] for _ in range(WS_CLIENTS)]
        ws_failures = []
        ws_tasks = [asyncio.create_task(ws_client(port, n, stop, received, ws_failures)) for n in range(WS_CLIENTS)]
        await asyncio.sleep(2)
        baseline = [len(r) for r in received]
        http_tasks = [asyncio.create_task(http_client(port, n, bodies, stop, stats)) for n in range(HTTP_CLIENTS)]

        touched = os.path.join(app, "app", "zz_load_touch.cpp")
        changes = 0
        start = time.time()
        warm_rss = None
        while time.time() - start < duration:
            await asyncio.sleep(3)
            with open(touched, "w") as f:
                f.write(f"// change {changes}\n")
            changes += 1
            if warm_rss is None and time.time() - start > min(10, duration / 3):
                warm_rss = rss_kib(server.pid)
        await asyncio.sleep(3)  # let the last rebuild's messages arrive
        end_rss = rss_kib(server.pid)
        stop.set()
        await asyncio.gather(*http_tasks, *ws_tasks)
        server.terminate()
        _, err = server.communicate(timeout=10)

        problems = list(stats.failures) + ws_failures
        got = [len(r) - b for r, b in zip(received, baseline)]
        # Each change yields "building" and then "error" (or "reload"): at least one pair per
        # change for every socket; a lost client would show fewer.
        if min(got) < changes:
            problems.append(f"a live-reload socket got {min(got)} messages for {changes} changes")
        if warm_rss and end_rss > warm_rss * 1.25 + 16 * 1024:
            problems.append(f"memory grew from {warm_rss} KiB to {end_rss} KiB")
        print(f"{stats.requests} requests in {duration:.0f}s ({stats.requests / duration:.0f}/s) over "
              f"{HTTP_CLIENTS} connections; {WS_CLIENTS} sockets got {min(got)}..{max(got)} messages for "
              f"{changes} changes; RSS {warm_rss} -> {end_rss} KiB")
        for p in problems[:20]:
            print("FAIL:", p)
        if problems:
            print(err.decode(errors="replace")[-3000:])
        return 1 if problems else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
