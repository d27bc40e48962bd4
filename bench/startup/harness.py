"""Shared by the start-up and timer benchmarks: a local HTTP server that logs the time of every
request, databases from `quorvane-db create`, programs started and ended by PID with every
process they started, and windows found and clicked with xdotool. Runs on the display that
tests/qt/with_display.sh provides (Xvfb and openbox).

The web engine reaches the server as its proxy (--proxy-server in QTWEBENGINE_CHROMIUM_FLAGS),
so a page on any host name arrives here with that host named, as in the end-to-end tests.
"""

import http.server
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

# The results file's helpers, shared with the benchmarks in bench/ itself.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from results_file import shown_path, write_results  # noqa: E402,F401


class RequestLog(http.server.ThreadingHTTPServer):
    """Answers every GET with a small page that no cache keeps and that reports its own load;
    logs (monotonic, host, path)."""

    daemon_threads = True

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        super().__init__(("127.0.0.1", 0), _Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server_address[1]

    def log(self, host, path):
        with self.lock:
            self.requests.append((time.monotonic(), host, path))
            self.changed.notify_all()

    def wait_for(self, predicate, timeout):
        """Waits until predicate(request) holds for a logged request; returns it or None."""
        deadline = time.monotonic() + timeout
        with self.lock:
            seen = 0
            while True:
                for r in self.requests[seen:]:
                    if predicate(r):
                        return r
                seen = len(self.requests)
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def snapshot(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.shutdown()
        self.server_close()


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        now_host, path = self.headers.get("Host", ""), self.path
        # Sent as to a proxy, the request line carries the whole address.
        if "://" in path:
            rest = path.split("://", 1)[1]
            now_host, _, tail = rest.partition("/")
            path = "/" + tail
        self.server.log(now_host.split(":")[0], path)
        # Every page, once loaded, asks for /loaded<its path>: the moment a page has loaded, as
        # the server sees it.
        body = (f"<!doctype html><title>{path}</title><p>{path}</p><script>addEventListener("
                f"'load', () => {{ new Image().src = '/loaded' + location.pathname; }});"
                f"</script>\n").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def web_environment(folder, port):
    """The environment for a program under test: its own data, cache and config folders, and
    every page request sent to the local server."""
    env = dict(os.environ)
    for name in ("http_proxy", "https_proxy", "all_proxy", "no_proxy",
                 "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = os.path.join(folder, "data")
    env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
    env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(folder, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    if port is not None:
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = f"--proxy-server=http://127.0.0.1:{port}"
    return env


def create_database(tool, folder, description):
    """Writes the description and creates $XDG_DATA_HOME/quorvane/Tessaly.mdb under folder."""
    json_path = os.path.join(folder, "description.json")
    with open(json_path, "w", encoding="utf-8") as f:
        json.dump(description, f)
    database = os.path.join(folder, "data", "quorvane", "Tessaly.mdb")
    os.makedirs(os.path.dirname(database), exist_ok=True)
    if os.path.exists(database):
        os.remove(database)
    subprocess.run([tool, "create", json_path, database], check=True, stdout=subprocess.DEVNULL)
    return database


def _children():
    """Maps each PID to the PIDs of its children, from /proc."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(name))
    return children


def descendants(pid):
    tree, found, todo = _children(), [], [pid]
    while todo:
        for child in tree.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def end_process_tree(process, timeout=10):
    """Ends a Popen'ed program and every process it started, each by its PID."""
    if process.poll() is None:
        family = descendants(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    else:
        family = []
    # The web engine's processes notice the program's end themselves; any that lingers is
    # ended by its PID.
    deadline = time.monotonic() + timeout
    while any(_alive(p) for p in family) and time.monotonic() < deadline:
        time.sleep(0.05)
    for p in family:
        if _alive(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass


def memory_kib(pid):
    """(PSS, private) of a process and every process it started, in KiB. PSS counts each
    shared page in shares among every process that maps it, this machine's other programs
    included; private counts the pages only one process maps (clean or dirty), which no other
    program changes."""
    pss = private = 0
    for p in [pid, *descendants(pid)]:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key == "Pss":
                        pss += int(rest.split()[0])
                    elif key in ("Private_Clean", "Private_Dirty"):
                        private += int(rest.split()[0])
        except OSError:
            pass
    return pss, private


def web_engine_processes(pid):
    """How many of the processes a program started are the web engine's."""
    count = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().startswith("QtWebEngine"):
                    count += 1
        except OSError:
            pass
    return count


def find_window(title, process, timeout=30):
    """The id of a visible window whose title is exactly `title` (a regular expression)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        if process.poll() is not None:
            return None
        time.sleep(0.05)
    return None


def twips_centre(start, size):
    """Twips to pixels at the display's 96 dpi, for the centre of a control."""
    return ((start + size // 2) * 96 + 720) // 1440


def e2e_button(name):
    """A button's place (left, width, top, height in twips) as tests/e2e/e2e_lib.sh gives it."""
    lib = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e",
                       "e2e_lib.sh")
    with open(lib, encoding="utf-8") as f:
        found = re.search(r"^%s=\((\d+) (\d+) (\d+) (\d+)\)$" % name, f.read(), re.M)
    if not found:
        raise SystemExit(f"{lib}: no {name}=(...) line")
    return [int(v) for v in found.groups()]


# I AGREE's place in the agreement window (and the bare program's button, at the same place),
# and I DISAGREE's.
_AGREE = e2e_button("agree_button")
_DISAGREE = e2e_button("disagree_button")
AGREE_X = twips_centre(_AGREE[0], _AGREE[1])
AGREE_Y = twips_centre(_AGREE[2], _AGREE[3])
DISAGREE_X = twips_centre(_DISAGREE[0], _DISAGREE[1])
DISAGREE_Y = twips_centre(_DISAGREE[2], _DISAGREE[3])


def summary(values):
    v = sorted(values)
    n = len(v)
    return {
        "n": n,
        "median": statistics.median(v),
        "mean": statistics.fmean(v),
        "min": v[0],
        "max": v[-1],
        "p10": v[max(0, (n - 1) // 10)],
        "p90": v[min(n - 1, (9 * (n - 1) + 9) // 10)],
        "stdev": statistics.stdev(v) if n > 1 else 0.0,
    }


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), {cpu}"
