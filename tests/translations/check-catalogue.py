#!/usr/bin/env python3
"""Fails when the English catalogue lacks a finished translation of a text, or
when it is stale against the code (lupdate would change it).

usage: check-catalogue.py LUPDATE TS_FILE SOURCE_LIST [LUPDATE_OPTION...]
"""
import difflib
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile


def unfinished(ts_text):
    """Source texts whose translation is missing, unfinished or empty."""
    faults = []
    for message in re.findall(r"<message>(.*?)</message>", ts_text, re.S):
        source = re.search(r"<source>(.*?)</source>", message, re.S).group(1)
        translation = re.search(r"<translation([^>]*)(?:/>|>(.*?)</translation>)", message, re.S)
        if translation is None or "type=" in translation.group(1) or not (translation.group(2) or "").strip():
            faults.append(source)
    return faults


def main():
    lupdate, ts_file, source_list, *options = sys.argv[1:]
    committed = pathlib.Path(ts_file).read_text(encoding="utf-8")
    failed = False
    with tempfile.TemporaryDirectory() as work:
        copy = pathlib.Path(work) / pathlib.Path(ts_file).name
        shutil.copyfile(ts_file, copy)
        run = subprocess.run([lupdate, *options, "@" + source_list, "-ts", str(copy)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("lupdate failed:", run.stdout, run.stderr)
            return 1
        updated = copy.read_text(encoding="utf-8")
    if updated != committed:
        failed = True
        print(f"{ts_file} is stale: run `ninja update_translations`, translate, commit. lupdate would change:")
        sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), updated.splitlines(True),
                                                   "committed", "from the code"))
    missing = unfinished(updated)
    if missing:
        failed = True
        print(f"{len(missing)} text(s) without a finished English translation:")
        for source in missing:
            print("  ", source)
    if not failed:
        print(f"{ts_file}: {committed.count('<message>')} texts, all translated, none stale")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
