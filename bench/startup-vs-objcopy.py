#!/usr/bin/env python3
"""Whole-process start-up: `tovrin-cli --help` beside `objcopy --version`.

Both run alternately, each many times; the medians of their wall times are
compared, and the ratio is printed against the goal of 2x. The shared
libraries each loads (LD_DEBUG=libs) are counted too: a command should load
only what it uses (the PostgreSQL client, the web server and Qt Core are
modules loaded by the commands that need them).

usage: startup-vs-objcopy.py [--cli build/release/bin/tovrin-cli] [--runs 201]
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

GOAL_RATIO = 2.0


def wall(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def libraries(command):
    env = dict(os.environ, LD_DEBUG="libs")
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    return sum(1 for line in run.stderr.splitlines() if "calling init:" in line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/release/bin/tovrin-cli")
    parser.add_argument("--objcopy", default=shutil.which("objcopy") or "objcopy")
    parser.add_argument("--runs", type=int, default=201)
    args = parser.parse_args()
    ours_cmd = [str(pathlib.Path(args.cli).resolve()), "--help"]
    theirs_cmd = [args.objcopy, "--version"]
    wall(ours_cmd), wall(theirs_cmd)  # the page cache warm for both
    ours, theirs = [], []
    for i in range(args.runs):
        pair = [(ours, ours_cmd), (theirs, theirs_cmd)]
        for times, command in pair if i % 2 == 0 else reversed(pair):
            times.append(wall(command))
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"tovrin-cli --help {a * 1000:.2f} ms ({libraries(ours_cmd)} libraries), "
          f"objcopy --version {b * 1000:.2f} ms ({libraries(theirs_cmd)} libraries), "
          f"ratio {a / b:.2f}, {a / b / GOAL_RATIO:.2f} of the goal ({GOAL_RATIO}x)")


if __name__ == "__main__":
    sys.exit(main())
