#!/usr/bin/env python3
"""Holds many idle connections and slow senders against the dev server (loopback only) and
measures a normal request's latency meanwhile, and the server's thread count.

    bench/flood.py [IDLE] [SLOW]     defaults 20000 and 1000

Bounded: connections are opened once, held for the measurement (a few seconds) and closed;
each slow sender sends one header byte per second. One process can hold no more descriptors
than its hard limit, so the held connections are spread over holder processes that each stay
well below it. The server has the same limit: when its connection cap (a little below the
limit) is reached, it closes the connections idle longest to admit new ones, and the figures
say how many connections it held and how many held ones it closed. The server is pinned to the
first 4 cores this script may use, the client processes to the other ones.
"""
import multiprocessing
import os
import resource
import select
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
IDLE = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
SLOW = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
HOLD_SECONDS = 5
CONNECT_SECONDS = 120  # bound on opening the held connections
IP_BIND_ADDRESS_NO_PORT = getattr(socket, "IP_BIND_ADDRESS_NO_PORT", 24)  # Linux

CPUS = sorted(os.sched_getaffinity(0))
SERVER_CORES = CPUS[:max(1, min(4, len(CPUS) // 2))]
CLIENT_CORES = [c for c in CPUS if c not in SERVER_CORES] or SERVER_CORES


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return -1


def sockets_open(pid):
    n = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:"):
                n += 1
        except OSError:
            pass
    return n


def listen_queue(port):
    """Connections waiting in the listen queue of 127.0.0.1:`port` (the kernel's rx_queue of a
    listening socket)."""
    local = f"0100007F:{port:04X}"
    with open("/proc/net/tcp") as f:
        for line in f:
            fields = line.split()
            if len(fields) > 4 and fields[1] == local and fields[3] == "0A":
                return int(fields[4].split(":")[1], 16)
    return 0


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


def closed_by_server(socks):
    """How many of `socks` the server has closed (readable at end of stream or reset)."""
    n = 0
    for i in range(0, len(socks), 1000):
        part = socks[i:i + 1000]
        p = select.poll()
        for s in part:
            p.register(s, select.POLLIN)
        for fd, ev in p.poll(0):
            s = socket.socket(fileno=os.dup(fd))
            try:
                if ev & (select.POLLHUP | select.POLLERR) or s.recv(1, socket.MSG_PEEK) == b"":
                    n += 1
            except OSError:
                n += 1
            finally:
                s.close()
    return n


def holder(port, idle, slow, pipe):
    """Opens `idle` connections that send nothing and `slow` ones that send a request's first
    byte, then sends the slow ones a byte per "tick" until "done"; answers each command."""
    os.sched_setaffinity(0, CLIENT_CORES)
    deadline = time.time() + CONNECT_SECONDS
    held, failed = [], 0
    for i in range(idle + slow):
        if time.time() > deadline:
            failed += idle + slow - i
            break
        s = socket.socket()
        try:
            s.settimeout(10)
            # Spread over many loopback source addresses: with tens of thousands of
            # connections from one address, the kernel's search for a free port makes each
            # connect (the timed requests' too) take milliseconds, which would be measured as
            # the server's latency.
            s.setsockopt(socket.IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, 1)
            s.bind((f"127.0.{1 + i % 200 // 100}.{2 + i % 100}", 0))
            s.connect(("127.0.0.1", port))
            held.append(s)
        except OSError:
            s.close()
            failed += 1
    slow_socks = held[len(held) - min(slow, len(held)):]
    idle_socks = held[:len(held) - len(slow_socks)]
    lost = 0

    def send_all(byte):
        nonlocal lost
        for s in slow_socks:
            try:
                s.sendall(byte)
            except OSError:
                lost += 1

    send_all(b"G")
    pipe.send({"held": len(held), "failed": failed})
    while True:
        cmd = pipe.recv()
        if cmd == "tick":
            send_all(b"E")
            pipe.send("ok")
        else:
            pipe.send({"idle_closed": closed_by_server(idle_socks),
                       "slow_closed": closed_by_server(slow_socks), "send_failed": lost})
            for s in held:
                s.close()
            return


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    os.sched_setaffinity(0, CLIENT_CORES)
    # Holders of at most half the limit each, so that each has room to spare.
    per = max(1000, hard // 2)
    work = tempfile.mkdtemp(prefix="vorn-flood-")
    app = os.path.join(work, "pellix")
    shutil.copytree(APP, app)
    with open(os.path.join(app, "wwwroot", "file4k.txt"), "wb") as f:
        f.write(b"x" * 4096)
    port = free_port()
    proc = subprocess.Popen(["taskset", "-c", ",".join(map(str, SERVER_CORES)),
                             os.path.join(BUILD, "bin", "pellix"),
                             "-watch=false", "-addr", f"127.0.0.1:{port}"], cwd=app,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    holders = []
    try:
        for _ in range(100):
            try:
                timed_get(port)
                break
            except OSError:
                time.sleep(0.1)
        base = threads(proc.pid)
        quiet = sorted(timed_get(port) for _ in range(200))
        # The idle connections first, then the slow ones, each spread over the holders.
        plan = []
        left_idle, left_slow = IDLE, SLOW
        while left_idle + left_slow > 0:
            i = min(left_idle, per)
            s = min(left_slow, per - i)
            plan.append((i, s))
            left_idle -= i
            left_slow -= s
        opened = time.perf_counter()
        for idle, slow in plan:
            parent, child = multiprocessing.Pipe()
            p = multiprocessing.Process(target=holder, args=(port, idle, slow, child), daemon=True)
            p.start()
            if not parent.poll(CONNECT_SECONDS + 30):
                raise RuntimeError("a holder process did not report")
            holders.append((p, parent, parent.recv()))
        opened = time.perf_counter() - opened
        held = sum(info["held"] for _, _, info in holders)
        failed = sum(info["failed"] for _, _, info in holders)
        # A connect returns before the server accepts: let it take what waits in its listen
        # queue (at the cap, each by closing an idle one), so that what follows measures the
        # connections held, not their arrival.
        settle = time.time() + 10
        while listen_queue(port) > 0 and time.time() < settle:
            time.sleep(0.05)
        lat = []
        deadline = time.time() + HOLD_SECONDS
        next_tick = time.time() + 1
        while time.time() < deadline:
            lat.append(timed_get(port))
            if time.time() >= next_tick:
                next_tick += 1
                for _, h, _ in holders:
                    h.send("tick")
                for _, h, _ in holders:
                    h.recv()
        lat.sort()
        busy_threads = threads(proc.pid)
        server_sockets = sockets_open(proc.pid)
        ends = []
        for _, h, _ in holders:
            h.send("done")
        for _, h, _ in holders:
            ends.append(h.recv())
        p = lambda xs, q: xs[min(len(xs) - 1, int(len(xs) * q))]
        print(f"server on cores {SERVER_CORES}, client ({len(holders)} holder processes) on {CLIENT_CORES}; "
              f"descriptor limit {hard} per process")
        print(f"held {held} of {IDLE} idle + {SLOW} slow connections (opened in {opened:.1f} s, {failed} failed to open); "
              f"the server had {server_sockets} sockets open, and closed {sum(e['idle_closed'] for e in ends)} "
              f"idle and {sum(e['slow_closed'] for e in ends)} slow held ones to make room")
        print(f"server threads: {base} at rest, {busy_threads} with the connections held")
        print(f"normal request, quiet: p50 {p(quiet, .5):.2f} ms, p99 {p(quiet, .99):.2f} ms")
        print(f"normal request, {len(lat)} while held: p50 {p(lat, .5):.2f} ms, p99 {p(lat, .99):.2f} ms, max {lat[-1]:.2f} ms, "
              f"{sum(1 for x in lat if x > 50)} over 50 ms")
    finally:
        for p, _, _ in holders:
            p.join(timeout=30)
            if p.is_alive():
                p.kill()
        proc.terminate()
        proc.wait(timeout=10)
        err = proc.stderr.read().decode(errors="replace").strip()
        if err:
            print("server log:\n" + err)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
