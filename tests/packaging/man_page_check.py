#!/usr/bin/env python3
"""Fails when a program has an option or a subcommand its manual page does
not name.

Usage: man_page_check.py PAGE PROGRAM [ARGUMENT...]

The options and subcommands are read from the program's own --help (CLI11's
layout), each subcommand's --help in turn, so the page is held to what the
program really takes. An option the page names with a trailing "*"
("--sim-*") covers every option that begins so.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)")


def help_of(program, path):
    result = subprocess.run(program + path + ["--help"], capture_output=True, text=True,
                            env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
    if result.returncode != 0:
        sys.exit(f"{' '.join(program + path)} --help failed ({result.returncode}): {result.stderr}")
    return result.stdout


def parse_help(text):
    """The long options and the subcommand names of one help text."""
    options, subcommands = set(), []
    section = None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            section = line.rstrip(":").strip()
            if section.startswith("Usage"):
                section = None
            continue
        entry = line.strip()
        if not entry or section is None:
            continue
        if section == "Subcommands":
            if line.startswith("  ") and not line.startswith("    "):
                subcommands.append(entry.split()[0])
            continue
        # An option row: "-h,--help  text" or "--name TEXT  text".
        first = entry.split("  ")[0]
        options.update(OPTION.findall(first))
    return options, subcommands


def page_text(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\\-", "-")
    return re.sub(r"\\f[BIRP]", "", text)


def macro_words(page):
    """Words of the page's font-macro lines (.B, .BI, .BR, ...), where it
    names commands."""
    words = set()
    for line in page.splitlines():
        if re.match(r"\.(B|I)[BIR]?\s", line):
            words.update(re.findall(r"[\w-]+", line[3:]))
    return words


def named(option, page):
    if re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", page):
        return True
    # ".BR \-\-sim\- *" sets "--sim-" and "*" side by side in two fonts.
    for prefix in re.findall(r"(?<![\w-])(--[a-z0-9-]*)\s?\*", page):
        if option.startswith(prefix):
            return True
    return False


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    page = page_text(sys.argv[1])
    commands = macro_words(page)
    program = sys.argv[2:]
    missing = []
    pending = [[]]
    while pending:
        path = pending.pop()
        options, subcommands = parse_help(help_of(program, path))
        where = " ".join(path) or "(the program)"
        for option in sorted(options):
            if not named(option, page):
                missing.append(f"option {option} of {where}")
        for sub in subcommands:
            if sub not in commands:
                missing.append(f"subcommand {' '.join(path + [sub])}")
            pending.append(path + [sub])
    if missing:
        print(f"{sys.argv[1]} does not name:", *missing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
