#!/usr/bin/env python3
"""Save-to-new-server-markup time of the full-stack loop, for bench/run: ONE JSON line on
standard output (progress on standard error).

    bench/client/server_reload.py [cmake]

A throw-away copy of the framework's sources (the repository is never written) gets its own
wasm32 and host build trees, built once up front; its own pellix then runs in watch mode from
the copy's example folder. Each round rewrites the home heading in app/pages.cpp (in one
rename, as editors save) and takes the time until "GET /" serves the new heading, which needs
the whole loop: the poll, wasmgen, the client and the server builds side by side, the
handover of the listening socket, and the new program's first answer. The server's own
"build step ...: done in N ms" lines give the breakdown of each round.

    server_markup_ms_median, server_markup_ms   the rounds
    steps_ms_median                             {"wasmgen": ..., "stylesheet": ..., ...}
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROUNDS = 5
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COPIED = ["CMakeLists.txt", "CMakePresets.json", "cmake", "platform", "vdom", "webui", "httputil",
          "rsc", "wasmruntime", "wasmdevserver", "cmd", "tests", "bench"]
OUTPUTS = {os.path.join("cmd", "examples", "pellix", "wwwroot", f) for f in ("app.wasm", "app.css", "wasm_exec.js")}
PAGE = os.path.join("app", "pages.cpp")
HEADING = "Home — component composition"
STEP = re.compile(r"build step (\w+): done in (\d+) ms")
sys.path.insert(0, os.path.join(ROOT, "tests", "testing"))
from loopback import free_port  # noqa: E402


def log(msg):
    print(f"server_reload: {msg}", file=sys.stderr, flush=True)


def copy_tree(dst):
    for src in COPIED:
        s = os.path.join(ROOT, src)
        ignore = shutil.ignore_patterns("node_modules", "build")
        if os.path.isdir(s):
            shutil.copytree(s, os.path.join(dst, src), ignore=ignore, symlinks=True)
        else:
            shutil.copy2(s, os.path.join(dst, src))
    for out in OUTPUTS:
        p = os.path.join(dst, out)
        if os.path.exists(p):
            os.remove(p)
    os.symlink(os.path.join(ROOT, "node_modules"), os.path.join(dst, "node_modules"))


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed:\n{(r.stdout + r.stderr)[-3000:]}")


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as r:
            return r.read().decode("utf-8", "replace")
    except OSError:
        return ""


def main():
    cmake = sys.argv[1] if len(sys.argv) > 1 else "cmake"
    root = tempfile.mkdtemp(prefix="vorn-bench-fullstack-")
    server = None
    try:
        copy_tree(root)
        jobs = str(min(8, os.cpu_count() or 2))
        log("building the copy's client and server (cold, once)")
        run([cmake, "--preset", "wasm"], root)
        run([cmake, "--preset", "default"], root)
        run([cmake, "--build", "build/wasm", "--target", "pellix_client", "-j", jobs], root)
        run([cmake, "--build", "build/default", "--target", "pellix", "wasmgen", "-j", jobs], root)

        app = os.path.join(root, "cmd", "examples", "pellix")
        port = free_port()
        errlog = open(os.path.join(root, "pellix.log"), "w+")
        server = subprocess.Popen([os.path.join(root, "build", "default", "bin", "pellix"), f"-addr=127.0.0.1:{port}"],
                                  cwd=app, stdout=subprocess.DEVNULL, stderr=errlog, start_new_session=True)
        url = f"http://127.0.0.1:{port}/"
        deadline = time.time() + 300
        while HEADING not in get(url):
            if time.time() > deadline or server.poll() is not None:
                raise RuntimeError("pellix did not serve the home page")
            time.sleep(0.1)

        source = os.path.join(app, PAGE)
        original = open(source, encoding="utf-8").read()
        times, steps = [], {}
        for i in range(ROUNDS + 1):  # the first round warms the build trees up and is not counted
            text = f"Home — bench {os.getpid()}-{i}"
            errlog.seek(0, os.SEEK_END)
            mark = errlog.tell()
            with open(source + ".saving", "w", encoding="utf-8") as f:
                f.write(original.replace(f'"{HEADING}"', f'"{text}"'))
            start = time.perf_counter()
            os.rename(source + ".saving", source)
            deadline = time.time() + 300
            while text not in get(url):
                if time.time() > deadline:
                    raise RuntimeError(f"round {i}: the new heading never arrived")
                time.sleep(0.005)
            took = (time.perf_counter() - start) * 1000
            time.sleep(0.5)  # the new process is up; let its log settle
            errlog.seek(mark)
            lines = errlog.read()
            if i == 0:
                continue
            times.append(took)
            for name, ms in STEP.findall(lines):
                steps.setdefault(name, []).append(int(ms))
            log(f"round {i}: {took:.0f} ms")
        print(json.dumps({
            "server_markup_ms_median": statistics.median(times),
            "server_markup_ms": [round(t) for t in times],
            "steps_ms_median": {k: statistics.median(v) for k, v in steps.items()},
        }))
    finally:
        if server and server.poll() is None:
            os.killpg(server.pid, 9)
            server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
