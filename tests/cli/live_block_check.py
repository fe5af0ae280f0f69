#!/usr/bin/env python3
"""A gang download on a (pseudo) terminal, replayed through a small terminal
model: the final screen holds the question once, one line per burner with its
outcome and nothing stale, however narrow the terminal; with TERM=dumb no
escape sequence is written at all.

Usage: live_block_check.py TOVRIN_CLI TOVRIN_BURNERSIM PROGRAM_DIR
Exit 77 (skipped) when util-linux's `script` is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

BURNERS = ["A", "B", "C"]


def render(data, width):
    """The screen after data, on an endless terminal `width` columns wide."""
    rows, r, c = [[]], 0, 0

    def ensure(row):
        while len(rows) <= row:
            rows.append([])

    i = 0
    while i < len(data):
        if data[i] == "\x1b":
            m = re.match(r"\x1b\[(\d*)([A-Za-z])", data[i:])
            n, op = int(m.group(1) or 1), m.group(2)
            if op == "A":
                r = max(0, r - n)
            elif op == "B":
                r += n
                ensure(r)
            elif op == "K":
                rows[r] = []
            elif op == "J":
                rows[r] = rows[r][:c]
                del rows[r + 1:]
            i += len(m.group(0))
            continue
        ch = data[i]
        if ch == "\r":
            c = 0
        elif ch == "\n":
            r, c = r + 1, 0
            ensure(r)
        else:
            w = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
            if c + w > width:
                r, c = r + 1, 0
                ensure(r)
            row = rows[r]
            while len(row) < c + w:
                row.append(" ")
            row[c] = ch
            if w == 2:
                row[c + 1] = ""
            c += w
        i += 1
    return ["".join(row).rstrip() for row in rows]


def run_on_terminal(command, term, columns, cwd):
    log = os.path.join(cwd, "typescript")
    env = dict(os.environ, TERM=term)
    subprocess.run(["script", "-q", "-e", "-c", f"stty cols {columns}; {command}", log], cwd=cwd, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False, timeout=120)
    with open(log, encoding="utf-8", errors="replace", newline="") as f:
        data = f.read()
    data = re.sub(r"^Script started[^\n]*\n", "", data)
    return re.sub(r"\n?Script done[^\n]*\n?$", "", data)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    if shutil.which("script") is None:
        print("SKIP: util-linux's script is not installed")
        return 77
    cli, sim, program_dir = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as cwd:
        shutil.copy(os.path.join(program_dir, "demo.hex"), cwd)
        daemons = [subprocess.Popen([sim, "--socket", name, "--latency-ms", "1", "--id", f"0000000{name}"],
                                    cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for name in BURNERS]
        try:
            deadline = time.time() + 10
            while not all(os.path.exists(os.path.join(cwd, n)) for n in BURNERS) and time.time() < deadline:
                time.sleep(0.05)
            command = (f"{cli} --program-dir {program_dir} --burner "
                       + ",".join("sim:" + n for n in BURNERS) + " download --source demo.hex --yes")
            for columns in (80, 24):
                screen = render(run_on_terminal(command, "xterm", columns, cwd), columns)
                text = "\n".join(screen)
                questions = [i for i, line in enumerate(screen) if "覆盖源文件" in line]
                outcome_rows = [i for i, line in enumerate(screen) if re.match(r"\[sim:[ABC]\] 下载成功", line)]
                if "Connected Burner" in text:
                    failures.append(f"{columns} columns: a stale probe line stays on the screen:\n{text}")
                if len(outcome_rows) != len(BURNERS):
                    failures.append(f"{columns} columns: not one outcome line per burner:\n{text}")
                if len(questions) != 1 or (outcome_rows and questions[0] > min(outcome_rows)):
                    failures.append(f"{columns} columns: the question is not once, above the block:\n{text}")
            dumb = run_on_terminal(command, "dumb", 80, cwd)
            if "\x1b" in dumb:
                failures.append("TERM=dumb: escape sequences were written")
        finally:
            for daemon in daemons:
                daemon.terminate()
                daemon.wait()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
