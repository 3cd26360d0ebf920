"""Support for the Python whole-program tests and benchmarks: a free loopback port, and waiting
until a server started in the background answers on it."""
import socket
import time


def free_port():
    """A port on 127.0.0.1 that was free a moment ago."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_accepting(port, seconds, process=None):
    """True once an HTTP server answers on 127.0.0.1:port; False when `seconds` pass first, or
    when `process` (a subprocess.Popen) ends first. A connect alone says only that the socket
    listens: the dev server takes it before its first build and answers once that is done."""
    deadline = time.time() + seconds
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.settimeout(max(1.0, deadline - time.time()))
                s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                if s.recv(1):
                    return True
                raise OSError("closed before an answer")
        except OSError:
            if time.time() > deadline or (process is not None and process.poll() is not None):
                return False
            time.sleep(0.05)
