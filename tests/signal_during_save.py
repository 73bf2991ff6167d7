#!/usr/bin/python3
"""The program itself, sent SIGTERM while it saves a large page: it ends (with the signal's
status) once the save is done, and the storage folder then holds the old page or the new
one, byte for byte, and nothing else. Driven over the accessibility bus, as a screen reader
drives it: the credits box answered, the text set, "Save as HTML file" pressed and its
notice answered; the signal follows once the save's temporary file is there (and a few
milliseconds more, a different number each run), so that it comes while the save writes.

Usage: signal_during_save.py PROGRAM   (in a desktop session: tests/desktop_session.sh)"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

LINE = '<li><a href="/page">item</a></li>\n'
COUNT = 1_000_000  # about 35 MB of text
OLD = b"old page\r\n"


def find(accessible, test, depth=0):
    if accessible is None or depth > 12:
        return None
    try:
        if test(accessible):
            return accessible
        for child in accessible:
            found = find(child, test, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def wait_for(test, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        # What the bus said before may be stale: a program or window that came since is
        # seen only once the cache is dropped.
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for app in desktop:
            if app is not None and app.name == "orvak-html-editor":
                found = find(app, test)
                if found is not None:
                    return found
        time.sleep(0.1)
    raise RuntimeError("not found on the accessibility bus")


def button(name):
    return lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == name


def press(name):
    wait_for(button(name)).queryAction().doAction(0)


def run(delay_ms):
    home = tempfile.mkdtemp()
    storage = os.path.join(home, "orvak-html-editor", "drive_c", "Program Files",
                           "Orvak HTML editor")
    os.makedirs(storage)
    page = os.path.join(storage, "Orvakeditorpage.html")
    with open(page, "wb") as f:
        f.write(OLD)
    env = dict(os.environ, XDG_DATA_HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    errors = open(os.path.join(home, "stderr"), "w+")
    program = subprocess.Popen([sys.argv[1]], env=env, stdout=subprocess.DEVNULL,
                               stderr=errors)
    try:
        # Its first window (the credits) mapped: then it is on the bus too.
        subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--pid",
                        str(program.pid)], stdout=subprocess.DEVNULL, check=False)
        press("OK")  # the credits
        box = wait_for(lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                       and "EditableText" in pyatspi.listInterfaces(a))
        box.queryEditableText().setTextContents(LINE * COUNT)
        press("Save as HTML file")
        press("OK")  # the notice before the save; the save starts when it closes
        deadline = time.monotonic() + 20
        while not any(".orvak-save-" in name for name in os.listdir(storage)):
            if time.monotonic() > deadline:
                raise RuntimeError("the save did not start")
            time.sleep(0.0005)
        time.sleep(delay_ms / 1000)
        program.send_signal(signal.SIGTERM)
        status = program.wait(timeout=60)
    except Exception:
        errors.seek(0)
        print("the program said:\n" + errors.read(), flush=True)
        raise
    finally:
        if program.poll() is None:
            program.kill()
    new = LINE.replace("\n", "\r\n").encode() * COUNT + b"\r\n"
    with open(page, "rb") as f:
        saved = f.read()
    left = sorted(os.listdir(storage))
    problems = []
    if status != -signal.SIGTERM:
        problems.append(f"status {status}, not {-signal.SIGTERM}")
    if saved not in (OLD, new):
        problems.append(f"the page is neither the old nor the new one ({len(saved)} bytes)")
    if left != ["Orvakeditorpage.html"]:
        problems.append(f"the folder holds {left}")
    kind = "new" if saved == new else "old" if saved == OLD else "neither"
    print(f"signal {delay_ms} ms into the save: the {kind} page"
          + ("" if not problems else ": FAIL: " + "; ".join(problems)), flush=True)
    return not problems


def main():
    results = [run(delay) for delay in (0, 5, 20)]
    print(f"signal_during_save: {sum(results)} passed, {len(results) - sum(results)} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
