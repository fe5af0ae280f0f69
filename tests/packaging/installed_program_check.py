#!/usr/bin/env python3
"""Checks one aspect of a Tovrin installed under DESTDIR ROOT (prefix /usr).

installed_program_check.py layout|program|desktop-entry|metainfo|mime ROOT
Exit 0 passed, 1 failed, 77 skipped (a validator is not installed).
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
BROKEN_DEFINITION = "[General]\r\nProgram_set=0x05\r\n[ROM]\r\nSize=999999999\r\n"
USER_DEFINITION = ("[General]\r\nProgram_set=0x05\r\nChipID=0x1234\r\nMemID=0x0203\r\n"
                   "[ROM]\r\nSize=16\r\nBitWidth=12\r\n")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(command, env=None, expect=0):
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    if expect is not None and result.returncode != expect:
        fail(f"{' '.join(command)} exited {result.returncode}\n{result.stdout}{result.stderr}")
    return result


def validator(name):
    path = shutil.which(name)
    if not path:
        print(f"SKIP: {name} is not installed")
        sys.exit(SKIP)
    return path


def check_layout(usr):
    expected = [
        "bin/tovrin", "bin/tovrin-cli", "bin/tovrin-burnersim", "bin/quarn",
        "share/tovrin/Device/Q3L88.dev", "share/tovrin/Pats/Q3L88.pat", "share/tovrin/Version.TXT",
        "lib/udev/rules.d/70-tovrin.rules", "share/applications/tovrin.desktop",
        "share/mime/packages/tovrin.xml", "share/icons/hicolor/scalable/apps/tovrin.svg",
        "share/icons/hicolor/48x48/apps/tovrin.png", "share/metainfo/org.tovrin.Tovrin.metainfo.xml",
        "share/man/man1/tovrin.1.gz", "share/man/man1/tovrin-cli.1.gz",
        "share/man/man1/tovrin-burnersim.1.gz", "share/man/man1/quarn.1.gz",
        "share/tovrin/translations/tovrin_en.qm",
        "include/tovrin/ryl.h", "include/tovrin/mard.h", "include/tovrin/pickwell.h",
    ]
    missing = [path for path in expected if not os.path.exists(os.path.join(usr, path))]
    if missing:
        fail("not installed: " + ", ".join(missing))
    if os.path.exists(os.path.join(usr, "share/tovrin/LastSelChip.TXT")):
        fail("the shipped data carries a user's LastSelChip.TXT")
    for library in ("libRyl", "libMard", "libPickwell"):
        found = glob.glob(os.path.join(usr, "lib", "**", library + ".so.1"), recursive=True)
        if not found:
            fail(f"{library}.so.1 (the versioned soname) is not installed")
        pc = glob.glob(os.path.join(usr, "lib", "**", "pkgconfig", library[3:].lower() + ".pc"), recursive=True)
        if not pc:
            fail(f"no pkg-config file for {library}")


def user_environment(home):
    env = dict(os.environ)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"))
    return env


def chips(cli, env):
    result = run([cli, "chips", "--json"], env)
    return [chip["name"] for chip in json.loads(result.stdout)["chips"]], result.stderr


def check_program(usr):
    cli = os.path.join(usr, "bin", "tovrin-cli")
    shipped = sorted(os.path.splitext(name)[0] for name in os.listdir(os.path.join(usr, "share/tovrin/Device")))
    before = snapshot(usr)
    with tempfile.TemporaryDirectory() as home:
        env = user_environment(home)
        user_device = os.path.join(home, "data", "tovrin", "Device")
        os.makedirs(user_device)
        with open(os.path.join(user_device, "MINE.dev"), "w", newline="") as f:
            f.write(USER_DEFINITION)
        # A broken file of the user's hides the shipped one of its name, with a message.
        hidden = shipped[0]
        with open(os.path.join(user_device, hidden + ".dev"), "w", newline="") as f:
            f.write(BROKEN_DEFINITION)

        # The installed program finds its English catalogue.
        demo = os.path.join(usr, "share/doc/tovrin/examples/demo.hex")
        english = run([cli, "--language", "en", "image", "--source", demo], env)
        if "Checksum (ROM): " not in english.stdout or "warning" in english.stderr:
            fail("--language en does not give English:\n" + english.stdout + english.stderr)

        names, errors = chips(cli, env)
        expected = sorted([n for n in shipped if n != hidden] + ["MINE"], key=str.lower)
        if names != expected:
            fail(f"chips lists {names}, expected the union {expected}")
        if os.path.join(user_device, hidden + ".dev") not in errors:
            fail("the broken user definition is not named on standard error:\n" + errors)

        run([cli, "select", "MINE"], env)
        state_file = os.path.join(home, "state", "tovrin", "LastSelChip.TXT")
        with open(state_file) as f:
            if f.read() != "MINE":
                fail("LastSelChip.TXT does not hold MINE")
        names_after = json.loads(run([cli, "chips", "--json"], env).stdout)
        if names_after["chips"][names_after["selected"]]["name"] != "MINE":
            fail("the next start does not select the remembered chip")

        paths = json.loads(run([cli, "paths", "--json"], env).stdout)
        if paths["layout"] != "installed":
            fail("layout is " + paths["layout"])
        listed = {entry["path"]: entry for entry in paths["paths"]}
        for folder in (user_device, os.path.join(usr, "share/tovrin/Device")):
            if folder not in listed:
                fail(f"paths does not list {folder}")
        if listed.get(state_file, {}).get("access") != "write":
            fail("paths does not list the state file as written")
        if os.path.join(usr, "share/tovrin/Device", hidden + ".dev") not in paths["hidden"]:
            fail("paths does not name the hidden shipped file")

        # An unusable state folder: a clear error, and the list still works.
        broken_home = os.path.join(home, "broken-state")
        with open(broken_home, "w") as f:
            f.write("a file where the state folder should be")
        broken = dict(env, XDG_STATE_HOME=broken_home)
        result = run([cli, "select", "MINE"], broken, expect=1)
        if "cannot remember" not in result.stderr or broken_home not in result.stderr:
            fail("an unusable state folder gives no clear message:\n" + result.stderr)
        chips(cli, broken)
    if snapshot(usr) != before:
        fail("something was written under the prefix at run time")


def check_missing_share(usr):
    # The data package may be gone while the program is not: the user's own files still serve.
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "usr")
        os.makedirs(os.path.join(prefix, "bin"))
        shutil.copy2(os.path.join(usr, "bin", "tovrin-cli"), os.path.join(prefix, "bin"))
        home = os.path.join(scratch, "home")
        env = user_environment(home)
        os.makedirs(os.path.join(home, "data", "tovrin", "Device"))
        with open(os.path.join(home, "data", "tovrin", "Device", "MINE.dev"), "w", newline="") as f:
            f.write(USER_DEFINITION)
        names, _ = chips(cli=os.path.join(prefix, "bin", "tovrin-cli"), env=env)
        if names != ["MINE"]:
            fail(f"without the share folder chips lists {names}")
        text = run([os.path.join(prefix, "bin", "tovrin-cli"), "paths"], env).stdout
        if "share/tovrin/Device (missing)" not in text:
            fail("paths does not say the share folder is missing:\n" + text)


def check_store_module(usr):
    """libpq is loaded only for a PostgreSQL store, from the module the package installs."""
    cli = os.path.join(usr, "bin", "tovrin-cli")
    needed = subprocess.run(["readelf", "-d", cli], capture_output=True, text=True).stdout
    if "libpq" in needed:
        fail("tovrin-cli itself links libpq; only its PostgreSQL module should")
    for library, module in (("libcrypto", "tovrin-crypto.so"), ("libsqlite3", "tovrin-store-sqlite.so")):
        if library in needed:
            fail(f"tovrin-cli itself links {library}; only its module {module} should")
        if not glob.glob(os.path.join(usr, "lib", "**", "tovrin", module), recursive=True):
            fail(f"the module {module} is not installed under the library folder")
    if not glob.glob(os.path.join(usr, "lib", "**", "tovrin", "tovrin-store-postgresql.so"), recursive=True):
        fail("the PostgreSQL module is not installed under the library folder")
    # Port 1 answers nothing: the module loads and the connection fails.
    server = ["history", "--store", "postgresql://127.0.0.1:1/none?connect_timeout=2"]
    with tempfile.TemporaryDirectory() as scratch:
        env = user_environment(os.path.join(scratch, "home"))
        result = run([cli, *server], env, expect=1)
        if "module" in result.stderr:
            fail("the installed program does not find its PostgreSQL module:\n" + result.stderr)
        alone = os.path.join(scratch, "usr", "bin")
        os.makedirs(alone)
        shutil.copy2(cli, alone)
        result = run([os.path.join(alone, "tovrin-cli"), *server], env, expect=1)
        if "tovrin-store-postgresql.so, which is not installed" not in result.stderr:
            fail("a missing PostgreSQL module gives no clear message:\n" + result.stderr)


def snapshot(usr):
    listing = {}
    for folder, _, files in os.walk(usr):
        for name in files:
            path = os.path.join(folder, name)
            listing[path] = os.lstat(path).st_mtime_ns
    return listing


def main():
    what, root = sys.argv[1], sys.argv[2]
    usr = os.path.join(root, "usr")
    if what == "layout":
        check_layout(usr)
    elif what == "program":
        check_program(usr)
        check_missing_share(usr)
        check_store_module(usr)
    elif what == "desktop-entry":
        entry = os.path.join(usr, "share/applications/tovrin.desktop")
        with open(entry, encoding="utf-8") as f:
            keys = {line.split("=", 1)[0] for line in f if "=" in line}
        # The program's own language is Chinese: its menu entry reads so too.
        for key in ("Name[zh_CN]", "Comment[zh_CN]"):
            if key not in keys:
                fail(f"tovrin.desktop has no {key}")
        run([validator("desktop-file-validate"), entry])
    elif what == "metainfo":
        tool = validator("appstreamcli")
        result = run([tool, "validate", "--no-net", "--pedantic",
                      os.path.join(usr, "share/metainfo/org.tovrin.Tovrin.metainfo.xml")], expect=None)
        print(result.stdout + result.stderr)
        if result.returncode != 0:
            fail("appstreamcli validate failed")
    elif what == "mime":
        tool = validator("update-mime-database")
        with tempfile.TemporaryDirectory() as scratch:
            os.makedirs(os.path.join(scratch, "packages"))
            shutil.copy(os.path.join(usr, "share/mime/packages/tovrin.xml"), os.path.join(scratch, "packages"))
            run([tool, scratch])
            with open(os.path.join(scratch, "globs2")) as f:
                globs = f.read()
            for line in ("application/x-tovrin-qvb:*.qvb", "text/x-ihex:*.hex"):
                if line not in globs:
                    fail(f"the MIME database has no {line}:\n{globs}")
    else:
        fail("unknown check " + what)
    print("PASS: " + what)


if __name__ == "__main__":
    main()
