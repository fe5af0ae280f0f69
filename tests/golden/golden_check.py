#!/usr/bin/env python3
"""What users read, held against outputs recorded before the code moved.

The store in this folder was written once by real gang downloads; every
command and API answer over it, and the request blocks of a download and a
gang, must stay byte for byte what expected/ holds.

  golden_check.py CLI SIM EXPECTED STORE           compare (tovrin beside CLI)
  golden_check.py CLI SIM EXPECTED STORE --record  write EXPECTED anew
  golden_check.py CLI SIM - STORE --make-store     write STORE anew
"""
import http.client
import json
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

CLI, SIM, EXPECTED, STORE = (os.path.abspath(a) if a != "-" else a for a in sys.argv[1:5])
MODE = sys.argv[5] if len(sys.argv) > 5 else "--check"
SAMPLES = os.path.dirname(CLI)
DEMO = os.path.join(SAMPLES, "demo.hex")
ROLLING = ["--rolling-code", "1", "--initial", "00001000", "--step", "00000001"]
ENV = dict(os.environ, TZ="UTC", LANG="C.UTF-8", TOVRIN_LANGUAGE="zh")
ENV.pop("TOVRIN_STORE", None)
ENV.pop("TOVRIN_BURNER", None)


def cli(*arguments, check=True, cwd=None):
    run = subprocess.run([CLI, "--program-dir", SAMPLES, *arguments], env=ENV, cwd=cwd,
                         capture_output=True, timeout=120)
    if check and run.returncode not in (0, 1):
        sys.exit(f"tovrin-cli {' '.join(arguments)}: exit {run.returncode}\n{run.stderr.decode()}")
    return run


class Daemons:
    """Simulated burners on sockets, each logging the request blocks it gets."""

    def __init__(self, folder, specs):
        self.processes, self.sockets, self.logs = [], [], []
        for name, switches in specs:
            path, log = os.path.join(folder, name + ".sock"), os.path.join(folder, name + ".log")
            self.processes.append(subprocess.Popen([SIM, "--socket", path, "--log", log, *switches]))
            self.sockets.append(path)
            self.logs.append(log)
        for path in self.sockets:
            for _ in range(200):
                if os.path.exists(path):
                    break
                time.sleep(0.02)

    def selector(self, *indices):
        return ",".join("sim:" + self.sockets[i] for i in indices)

    def close(self):
        for process in self.processes:
            process.terminate()
            process.wait(10)


def make_store(folder):
    """Stations, series, a pulled burner, a refusing one, a checksum, an import."""
    store = os.path.join(folder, "line.db")
    d = Daemons(folder, [("a", ["--id", "0000000A"]), ("b", ["--id", "0000000B", "--unplug-after", "40"]),
                         ("c", ["--id", "0000000C"]), ("d", ["--id", "0000000D", "--refuse", "50"])])
    try:
        gang = ["download", "--source", DEMO, "--yes", "--store", store, *ROLLING]
        cli("--burner", d.selector(0, 1, 2), *gang, "--serial-block", "100", "--verify-download",
            "--station", "line-1")
        cli("--burner", d.selector(0, 2), *gang, "--serial-block", "50", "--serial-series", "rework",
            "--station", "line-2")
        cli("--burner", d.selector(3), *gang, "--serial-block", "10", "--station", "line-2")
        cli("--burner", d.selector(0), "checksum", "--store", store, "--station", "line-1")
        cli("--burner", d.selector(0), "download", "--source", DEMO, "--yes", "--store", store,
            "--station", "bench-3")
    finally:
        d.close()
    ledger = os.path.join(folder, "ledger.json")
    with open(ledger, "w") as f:
        json.dump({"blocks": [{"start": 0x9000, "count": 20, "step": 2, "burner": "usb:OLD-1",
                               "burnerId": "00000042", "time": "2026-11-30T09:00:00Z"}], "next": 0x9040}, f)
    cli("serials", "--store", store, "import", ledger, "--series", "legacy")
    cli("serials", "--store", store, "close", "1", "--used", "40", "--reason", "lot ended")
    os.makedirs(os.path.dirname(os.path.abspath(STORE)), exist_ok=True)
    if os.path.exists(STORE):
        os.remove(STORE)
    with sqlite3.connect(store) as source:
        source.execute("VACUUM INTO ?", (STORE,))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(store):
    port = free_port()
    process = subprocess.Popen([CLI, "--program-dir", SAMPLES, "serve", "--store", store, "--listen",
                                f"127.0.0.1:{port}"], env=ENV, stdout=subprocess.DEVNULL)
    for _ in range(300):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return process, port
        except OSError:
            time.sleep(0.05)
    process.kill()
    sys.exit("serve did not start listening")


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", path)
    response = connection.getresponse()
    head = f"{response.status} {response.getheader('Content-Type')}\n"
    body = response.read()
    connection.close()
    return head.encode() + body


def get_stream(port, path, seconds):
    """An event stream never ends: what comes in its first seconds, unchunked."""
    with socket.create_connection(("127.0.0.1", port), 10) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        s.settimeout(0.3)
        raw, end = b"", time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                chunk = s.recv(65536)
            except (socket.timeout, TimeoutError):
                continue
            if not chunk:
                break
            raw += chunk
    head, _, rest = raw.partition(b"\r\n\r\n")
    status = head.split(b"\r\n")[0]
    body = b""
    while rest:
        size, _, rest = rest.partition(b"\r\n")
        length = int(size, 16)
        body, rest = body + rest[:length], rest[length + 2:]
    return status + b"\n" + body


API_PATHS = [
    "/api/v1/stations?since=2026-01-01T00:00:00Z",
    "/api/v1/stations?since=2026-01-01T00:00:00Z&limit=2",
    "/api/v1/operations",
    "/api/v1/operations?limit=3",
    "/api/v1/operations?limit=3&before=6",
    "/api/v1/operations?station=line-2",
    "/api/v1/operations?outcome=failed",
    "/api/v1/operations?outcome=ok&chip=QV1004",
    "/api/v1/operations?since=2026-01-01T00:00:00Z&until=2100-01-01T00:00:00Z",
    "/api/v1/series",
    "/api/v1/trace/1000",
    "/api/v1/trace/1064",
    "/api/v1/trace/1000?series=rework",
    "/api/v1/trace/9002",
    "/api/v1/trace/FFFFFFFF",
    "/api/v1/trace/zz",
    "/api/v1/operations?outcome=maybe",
    "/api/v1/operations?limit=0",
    "/api/v1/operations?colour=red",
    "/api/v1/stations?since=yesterday",
    "/api/v1/nothing",
    "/",
    "/line.css",
    "/api/v1/jobs",
    "/api/v1/operations.csv?since=2026-01-01T00:00:00Z",
    "/api/v1/operations.csv?station=line-2&outcome=ok",
    "/api/v1/view",
]


def migrated_copy(target):
    """The recorded store is of an older schema: each run brings a copy forward,
    so readers (which never migrate) can read it, and the migration is tried on real data."""
    shutil.copy(STORE, target)
    cli("store", "migrate", "--store", target)


def shift_to_now(store):
    """Moves every time by whole hours so the newest falls in this hour:
    what "today" and the last hours count is then the same on any day."""
    with sqlite3.connect(store) as db:
        newest = db.execute("SELECT MAX(recorded) FROM operations").fetchone()[0]
        then = time.mktime(time.strptime(newest[:13], "%Y-%m-%dT%H")) // 3600
        hours = int(time.mktime(time.gmtime()) // 3600 - then)
        for table, column in (("operations", "recorded"), ("serial_blocks", "drawn")):
            db.execute(f"UPDATE {table} SET {column} = strftime('%Y-%m-%dT%H:%M:%SZ', {column}, "
                       f"'{hours:+d} hours')")


def mask_now(text):
    """Hours that come from the clock, and the times moved to it."""
    return re.sub(rb'"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ"', b'"<time>"', text)


def api_answers(folder):
    answers = {}
    process, port = serve(STORE_COPY)
    try:
        for index, path in enumerate(API_PATHS):
            answers[f"api-{index:02d}"] = path.encode() + b"\n" + get(port, path)
        answers["api-events"] = get_stream(port, "/api/v1/events?after=2", 3)
    finally:
        process.terminate()
        process.wait(10)
    shifted = os.path.join(folder, "shifted.db")
    migrated_copy(shifted)
    shift_to_now(shifted)
    process, port = serve(shifted)
    try:
        for name, path in (("api-today", "/api/v1/stations"), ("api-yield", "/api/v1/yield?hours=6")):
            answers[name] = path.encode() + b"\n" + mask_now(get(port, path))
    finally:
        process.terminate()
        process.wait(10)
    return answers


def command_answers():
    answers = {}
    commands = {
        "store-export": ["store", "export"],
        "serials-json": ["serials", "--json"],
        "serials-rework-json": ["serials", "--series", "rework", "--json"],
        "serials-text": ["serials"],
        "serials-check": ["serials", "check"],
        "history-json": ["history", "--json", "--limit", "100"],
        "history-station-json": ["history", "--json", "--station", "line-2", "--since", "2026-01-01"],
        "history-text": ["history", "--limit", "100"],
        "trace-json": ["trace", "1000", "--json"],
        "trace-rework-json": ["trace", "1000", "--series", "rework", "--json"],
        "trace-legacy-json": ["trace", "9010", "--json"],
        "trace-missing-json": ["trace", "FFFFFFF0", "--json"],
        "trace-text": ["trace", "1001"],
        "trace-bad": ["trace", "12345678A"],
    }
    for name, arguments in commands.items():
        # Relative, so messages that name the store read the same in any folder.
        run = cli(*arguments, "--store", os.path.basename(STORE_COPY), check=False, cwd=os.path.dirname(STORE_COPY))
        answers[name] = b"exit %d\n" % run.returncode + run.stdout + b"--- stderr\n" + run.stderr
    return answers


def program_folder(folder):
    """The samples as they stand in the source tree: no other test's chip choice."""
    program = os.path.join(folder, "program")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
    for name in ("Device", "Pats"):
        shutil.copytree(os.path.join(source, name), os.path.join(program, name))
    for name in ("Version.TXT", "LastSelChip.TXT", "demo.hex"):
        shutil.copy(os.path.join(source, name), program)
    return program


def packet_logs(folder):
    """The request blocks of one download, a gang drawing blocks and the window's download."""
    global SAMPLES
    SAMPLES, demo = program_folder(folder), os.path.join(folder, "program", "demo.hex")
    d = Daemons(folder, [("one", ["--id", "00000011"]), ("g1", ["--id", "00000021"]),
                         ("g2", ["--id", "00000022"]), ("g3", ["--id", "00000023"]),
                         ("window", ["--id", "00000031"])])
    try:
        cli("--burner", d.selector(0), "download", "--source", demo, "--yes", *ROLLING,
            "--store", os.path.join(folder, "one.db"))
        cli("--burner", d.selector(1, 2, 3), "download", "--source", demo, "--yes", "--verify-download",
            "--store", os.path.join(folder, "gang.db"), *ROLLING, "--serial-block", "25")
        window = os.path.join(os.path.dirname(CLI), "tovrin")
        home = os.path.join(folder, "home")
        os.makedirs(home)
        run = subprocess.run([window, "--program-dir", SAMPLES, "--burner", d.selector(4), "--screenshot",
                              os.path.join(folder, "window.png"), "--download", demo],
                             env=dict(ENV, HOME=home, QT_QPA_PLATFORM="offscreen"), capture_output=True,
                             timeout=120)
        if run.returncode != 0:
            sys.exit(f"tovrin --download: exit {run.returncode}\n{run.stderr.decode()}")
    finally:
        d.close()
    answers = {}
    for name, log in zip(("packets-download", "packets-gang-1", "packets-gang-2", "packets-gang-3",
                          "packets-window"), d.logs):
        with open(log, "rb") as f:
            answers[name] = f.read()
    return answers


def main():
    global STORE_COPY
    with tempfile.TemporaryDirectory() as folder:
        if MODE == "--make-store":
            make_store(folder)
            return 0
        STORE_COPY = os.path.join(folder, "store.db")
        migrated_copy(STORE_COPY)
        answers = {**command_answers(), **api_answers(folder), **packet_logs(folder)}
    if MODE == "--record":
        os.makedirs(EXPECTED, exist_ok=True)
        for name, data in answers.items():
            with open(os.path.join(EXPECTED, name), "wb") as f:
                f.write(data)
        print(f"recorded {len(answers)} outputs in {EXPECTED}")
        return 0
    differ = []
    for name, data in sorted(answers.items()):
        with open(os.path.join(EXPECTED, name), "rb") as f:
            expected = f.read()
        if data != expected:
            differ.append(name)
            print(f"--- {name} differs; now:\n{data.decode(errors='replace')[:3000]}")
    missing = set(os.listdir(EXPECTED)) - set(answers)
    for name in sorted(missing):
        print(f"--- {name} is recorded but was not produced")
    if differ or missing:
        return 1
    print(f"{len(answers)} outputs byte-identical")
    return 0


if __name__ == "__main__":
    sys.exit(main())
