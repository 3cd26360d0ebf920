#!/usr/bin/env python3
"""Holds many idle connections, slow senders and clients that never read against the dev
server (loopback only) and measures a normal request's latency meanwhile, and the server's
thread count and memory.

    bench/flood.py [IDLE] [SLOW] [NONREADING]     defaults 20000, 1000 and 100

Bounded: connections are opened once, held for the measurement (a few seconds) and closed;
each slow sender sends one header byte per second; each client that never reads asks for a
10 MB file twice (pipelined) with a 4 KiB receive buffer and reads nothing. Then fifteen
parallel "POST /rsc" bodies of 500,000 one-byte state entries, and the server's memory. One process can hold no more descriptors
than its hard limit, so the held connections are spread over holder processes that each stay
well below it. The server has the same limit: when its connection cap (a little below the
limit) is reached, it closes the connections idle longest to admit new ones, and the figures
say how many connections it held and how many held ones it closed. The server is pinned to the
first 4 cores this script may use, the client processes to the other ones.
"""
import collections
import multiprocessing
import os
import resource
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VORN_BUILD_DIR") or os.path.join(ROOT, "build", "default")
APP = os.path.join(ROOT, "cmd", "examples", "pellix")
sys.path.insert(0, os.path.join(ROOT, "tests", "testing"))
from loopback import free_port  # noqa: E402
IDLE = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
SLOW = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
NONREADING = int(sys.argv[3]) if len(sys.argv) > 3 else 100
BIG_FILE_BYTES = 10 << 20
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


TIMED_OUT = []  # the normal requests that got no answer within 10 s


def read_to_end(s):
    """Everything the server sends on `s` until it closes the connection."""
    data = b""
    while chunk := s.recv(65536):
        data += chunk
    return data


def timed_get(port, path="/file4k.txt", must=False):
    start = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
            data = read_to_end(s)
    except TimeoutError:
        if must:
            raise
        # A server held up by the flood: counted, and measured as the wait it cost.
        TIMED_OUT.append(path)
        return (time.perf_counter() - start) * 1000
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


def memory(pid):
    """The server's resident memory now and at its peak, in MB."""
    now = peak = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                now = int(line.split()[1]) / 1024
            elif line.startswith("VmHWM:"):
                peak = int(line.split()[1]) / 1024
    return now, peak


def holder(port, idle, slow, nonreading, pipe):
    """Opens `idle` connections that send nothing, `slow` ones that send a request's first
    byte and `nonreading` ones that ask for the large file twice and never read, then sends
    the slow ones a byte per "tick" until "done"; answers each command."""
    os.sched_setaffinity(0, CLIENT_CORES)
    deadline = time.time() + CONNECT_SECONDS
    held, failed = [], 0
    for i in range(idle + slow + nonreading):
        if time.time() > deadline:
            failed += idle + slow + nonreading - i
            break
        s = socket.socket()
        try:
            s.settimeout(10)
            if i >= idle + slow:
                # Before connecting, so that the advertised window stays small.
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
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
    nonreading_socks = held[max(0, len(held) - nonreading):]
    held_rest = held[:len(held) - len(nonreading_socks)]
    slow_socks = held_rest[len(held_rest) - min(slow, len(held_rest)):]
    idle_socks = held_rest[:len(held_rest) - len(slow_socks)]
    lost = 0
    get_big = b"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    for s in nonreading_socks:
        try:
            s.sendall(get_big + get_big)
        except OSError:
            lost += 1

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
                       "slow_closed": closed_by_server(slow_socks), "send_failed": lost,
                       "nonreading": len(nonreading_socks)})
            for s in held:
                s.close()
            return


def post(port, body):
    """POSTs `body` to /rsc on a connection of its own; the answer's status."""
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(b"POST /rsc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                  b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
        data = read_to_end(s)
    return int(data[9:12]) if data.startswith(b"HTTP/1.1 ") else 0


def state_bodies(pid, port, work):
    """Fifteen parallel posts of the most state entries a body under the 1 MiB limit holds
    (500,000 of one byte): the server's memory before, at the peak and after."""
    path = os.path.join(work, "state500k.gob")
    subprocess.run([os.path.join(BUILD, "bench", "rsc_bodies"), "--many-state", path], check=True)
    with open(path, "rb") as f:
        body = f.read()
    before, _ = memory(pid)
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")  # the peak starts again from now
    statuses = [0] * 15

    def one(i):
        statuses[i] = post(port, body)

    workers = [threading.Thread(target=one, args=(i,)) for i in range(len(statuses))]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    after, peak = memory(pid)
    codes = ", ".join(f"{n} x {c}" for c, n in sorted(collections.Counter(statuses).items()))
    print(f"fifteen parallel {len(body)}-byte bodies of 500,000 state entries (answered {codes}): "
          f"resident memory {before:.0f} MB before, peak {peak:.0f} MB, after {after:.0f} MB")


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
    with open(os.path.join(app, "wwwroot", "big.bin"), "wb") as f:
        f.write(os.urandom(BIG_FILE_BYTES))
    port = free_port()
    proc = subprocess.Popen(["taskset", "-c", ",".join(map(str, SERVER_CORES)),
                             os.path.join(BUILD, "bin", "pellix"),
                             "-watch=false", "-addr", f"127.0.0.1:{port}"], cwd=app,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    holders = []
    try:
        for _ in range(100):
            try:
                timed_get(port, must=True)
                break
            except OSError:
                time.sleep(0.1)
        base = threads(proc.pid)
        quiet = sorted(timed_get(port, must=True) for _ in range(200))
        # The idle connections first, then the slow ones, each spread over the holders.
        plan = []
        left_idle, left_slow, left_nonreading = IDLE, SLOW, NONREADING
        while left_idle + left_slow + left_nonreading > 0:
            i = min(left_idle, per)
            s = min(left_slow, per - i)
            n = min(left_nonreading, per - i - s)
            plan.append((i, s, n))
            left_idle -= i
            left_slow -= s
            left_nonreading -= n
        opened = time.perf_counter()
        for idle, slow, nonreading in plan:
            parent, child = multiprocessing.Pipe()
            p = multiprocessing.Process(target=holder, args=(port, idle, slow, nonreading, child), daemon=True)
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
        rss, peak = memory(proc.pid)
        server_sockets = sockets_open(proc.pid)
        ends = []
        for _, h, _ in holders:
            h.send("done")
        for _, h, _ in holders:
            ends.append(h.recv())
        p = lambda xs, q: xs[min(len(xs) - 1, int(len(xs) * q))]
        print(f"server on cores {SERVER_CORES}, client ({len(holders)} holder processes) on {CLIENT_CORES}; "
              f"descriptor limit {hard} per process")
        print(f"held {held} of {IDLE} idle + {SLOW} slow + {NONREADING} non-reading connections "
              f"(opened in {opened:.1f} s, {failed} failed to open); "
              f"the server had {server_sockets} sockets open, and closed {sum(e['idle_closed'] for e in ends)} "
              f"idle and {sum(e['slow_closed'] for e in ends)} slow held ones to make room")
        print(f"server threads: {base} at rest, {busy_threads} with the connections held; "
              f"resident memory {rss:.0f} MB with them held (peak {peak:.0f} MB)")
        print(f"normal request, quiet: p50 {p(quiet, .5):.2f} ms, p99 {p(quiet, .99):.2f} ms")
        print(f"normal request, {len(lat)} while held: p50 {p(lat, .5):.2f} ms, p99 {p(lat, .99):.2f} ms, max {lat[-1]:.2f} ms, "
              f"{sum(1 for x in lat if x > 50)} over 50 ms, {len(TIMED_OUT)} unanswered within 10 s")
        state_bodies(proc.pid, port, work)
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
