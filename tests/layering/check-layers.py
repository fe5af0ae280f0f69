#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, or Qt where Qt has no place.

usage: check-layers.py SOURCE_ROOT

Layers, lowest first: platform; then catalogue and burner, each on platform
alone (burnersim beside burner, on the catalogue too); then image, which
prepares a download and hands the link a finished job, so the link never
reaches back; then the apps' libraries (production, cli, ui). Inside
platform, system, text and crc are the base of profile, easypod, dialog and signature. The
dialog libraries (optionlib, devicesel, dialoglib) use platform only, plus
dialoglib and their own public headers in include/. Tests, fuzz targets and
benchmarks may include anything. Only production/store/ holds SQL text.
"""
import pathlib
import re
import sys

PLATFORM_BASE = {"platform/system", "platform/text", "platform/crc"}
PLATFORM = PLATFORM_BASE | {"platform/profile", "platform/easypod", "platform/dialog", "platform/translation",
                            "platform/signature"}
CORE = PLATFORM | {"catalogue", "image", "burner", "burnersim"}

# What each folder may include besides itself.
ALLOWED = {
    "platform/system": PLATFORM_BASE,
    "platform/text": PLATFORM_BASE,
    "platform/crc": set(),
    "platform/profile": PLATFORM_BASE,
    "platform/easypod": PLATFORM_BASE,
    "platform/dialog": PLATFORM_BASE | {"platform/profile"},
    "platform/translation": PLATFORM_BASE,
    "platform/signature": PLATFORM_BASE,
    "catalogue": PLATFORM,
    "burner": PLATFORM,
    "image": PLATFORM | {"catalogue", "burner"},
    "burnersim": PLATFORM | {"catalogue", "burner"},
    "production": CORE,
    "cli": CORE | {"production"},
    "ui": CORE | {"production"},
    "dialoglib": PLATFORM,
    "optionlib": PLATFORM | {"dialoglib", "include"},
    "devicesel": PLATFORM | {"dialoglib", "include"},
    "asmfront": PLATFORM,
    "include": set(),
    "examples": {"include"},
}

# Qt only in the dialog layer, the desktop program, dialoglib and the dialog
# libraries' dialogs and exports; their listing and option rules stay Qt-free.
QT_FOLDERS = {"platform/dialog", "platform/translation", "ui", "dialoglib"}
QT_FILES = re.compile(r"^(optionlib|devicesel)/(\w*Dlg\w*|Exports)\.\w+$")
QT_INCLUDE = re.compile(r"^(Q[A-Za-z0-9]*|Qt[A-Za-z]*/.*)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
# A string literal that holds an SQL statement: only the store writes them.
SQL_TEXT = re.compile(r'"[^"\n]*\b(SELECT|INSERT INTO|UPDATE \w+ SET|DELETE FROM|CREATE (TABLE|INDEX))\b')
SQL_OWNER = "production/store/"
SOURCES = {".h", ".hpp", ".c", ".cpp"}


def folder_of(path):
    """The layer folder a header path or a source path belongs to, if any."""
    text = path.as_posix()
    if text.startswith("tovrin/"):
        return "include"
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if text.startswith(folder + "/"):
            return folder
    return None


def check(root):
    faults = []
    for folder in ALLOWED:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCES:
                continue
            relative = path.relative_to(root)
            owner = folder_of(relative)
            if owner != folder:
                continue  # a platform subfolder, checked under its own name
            text = path.read_text(errors="replace")
            if SQL_TEXT.search(text) and not relative.as_posix().startswith(SQL_OWNER):
                faults.append(f"{relative} holds SQL; every SQL text belongs to {SQL_OWNER}")
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                if QT_INCLUDE.match(header):
                    if owner not in QT_FOLDERS and not QT_FILES.match(relative.as_posix()):
                        faults.append(f"{relative} includes Qt ({header}); Qt belongs to the dialog layers")
                    continue
                target = folder_of(pathlib.PurePosixPath(header))
                if target and target != owner and target not in ALLOWED[owner]:
                    faults.append(f"{relative} includes {header}: {owner} may not use {target}")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(pathlib.Path(sys.argv[1]))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or text(s) against the layering")
        return 1
    print("layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
