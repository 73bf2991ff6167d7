#!/usr/bin/python3
"""Key to screen, out of process: the editor beside a plain QPlainTextEdit program.

Each program runs under Xvfb with the same 50-line page pasted into its text box and the
cursor in the page's middle line. A key is sent through XTest; the time is taken to the
first XDamage report on the program's window (the repaint reaching the X server). Between
keys the program is left to fall idle. Prints median, 90th percentile and worst per
program and the ratio of the medians, for rounds that alternate the programs.

Usage: key_to_screen.py BUILD_DIR [KEYS [ROUNDS]]   (needs Xvfb, xdotool, xclip, python3-xlib)
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup  # noqa: E402  (the Xvfb screen and the process helpers)
from Xlib import X, XK  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
KEYS = int(sys.argv[2]) if len(sys.argv) > 2 else 150
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 2
EDITOR = os.path.join(BUILD, "app", "orvak-html-editor")
FLOOR = os.path.join(BUILD, "bench", "floor_plaintextedit")


def page(path):
    """A 50-line HTML page."""
    lines = ["<!DOCTYPE html>", "<html>", "<head>", "  <title>A page of fifty lines</title>",
             "</head>", "<body>"]
    i = 0
    while len(lines) < 48:
        lines.append('  <p class="row-%d">Line %d of the page, with some words &amp; a '
                     '<a href="/x/%d">link</a>.</p>' % (i, i, i))
        i += 1
    lines += ["</body>", "</html>"]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def xdotool(screen, *arguments):
    subprocess.run(["xdotool", *arguments], env=screen.env(), check=True)


def paste_and_place(screen, pid, window, path):
    """The page pasted into the focused box, the cursor at the end of its middle line."""
    clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1", "-i", path],
                            env=screen.env())
    time.sleep(0.3)
    xdotool(screen, "windowfocus", "--sync", str(window.id), "key", "ctrl+v")
    startup.wait_idle(pid)
    clip.kill()
    xdotool(screen, "key", "ctrl+Home", *(["Down"] * 25), "End")
    startup.wait_idle(pid)


def start(screen, name, path, data_home):
    env = screen.env()
    if name == "orvak-html-editor":
        env["XDG_DATA_HOME"] = data_home
        process = subprocess.Popen([EDITOR], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, credits, _ = screen.wait_map(pid=process.pid)
        xdotool(screen, "windowfocus", "--sync", str(credits.id), "key", "Return")
        _, window, _ = screen.wait_map(title="HTML editor by Kestlow 1.2")
    else:
        process = subprocess.Popen([FLOOR], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, window, _ = screen.wait_map(pid=process.pid)
    startup.wait_idle(process.pid)
    paste_and_place(screen, process.pid, window, path)
    return process, window


def key_times(screen, pid, window, keys):
    """Milliseconds from each key's press to the window's first damage after it."""
    d = screen.display
    d.damage_query_version()
    report = window.damage_create(damage.DamageReportNonEmpty)
    keycode = d.keysym_to_keycode(XK.string_to_keysym("a"))
    times = []
    try:
        for _ in range(keys):
            startup.wait_idle(pid, quiet=0.05)
            d.damage_subtract(report, 0, 0)
            d.sync()
            screen.drain()
            sent = time.perf_counter()
            xtest.fake_input(d, X.KeyPress, keycode)
            xtest.fake_input(d, X.KeyRelease, keycode)
            d.sync()
            seen = None
            end = sent + 5
            while seen is None and time.perf_counter() < end:
                if not d.pending_events():
                    select.select([d.fileno()], [], [], 0.05)
                    if not d.pending_events():
                        continue
                event = d.next_event()
                if event.type == d.extension_event.DamageNotify:
                    seen = time.perf_counter()
            if seen is None:
                raise RuntimeError("no repaint within 5 s of key %d" % (len(times) + 1))
            times.append((seen - sent) * 1e3)
    finally:
        d.damage_destroy(report)
        d.sync()
    return times


def stop(process):
    for member in startup.family(process.pid):
        try:
            os.kill(member, 9)
        except OSError:
            pass
    process.wait()


def main():
    work = tempfile.mkdtemp()
    path = os.path.join(work, "page.html")
    page(path)
    screen = startup.Screen()
    results = {"orvak-html-editor": [], "plain QPlainTextEdit": []}
    try:
        for _ in range(ROUNDS):
            for name in results:
                process, window = start(screen, name, path, os.path.join(work, "data"))
                try:
                    results[name] += key_times(screen, process.pid, window, KEYS)
                except RuntimeError as error:
                    sys.exit("%s: %s" % (name, error))
                finally:
                    stop(process)
    finally:
        screen.close()
    print("| program | median, ms | 90th percentile, ms | worst, ms |")
    print("|---|---|---|---|")
    medians = {}
    for name, times in results.items():
        times.sort()
        medians[name] = statistics.median(times)
        print("| %s | %.2f | %.2f | %.2f |" % (name, medians[name],
                                                times[int(0.9 * (len(times) - 1))], times[-1]))
    print("\nours / plain QPlainTextEdit, medians: %.2f  (%d keys in a 50-line page, %d rounds)"
          % (medians["orvak-html-editor"] / medians["plain QPlainTextEdit"], KEYS, ROUNDS))


if __name__ == "__main__":
    main()
