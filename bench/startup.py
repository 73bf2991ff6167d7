#!/usr/bin/python3
"""Whole-program measurements under Xvfb, ours beside the peers and the floor.

For each program, several runs of: exec until its first window is mapped; until it is idle
(no CPU time used for 0.3 s); and its resident memory then. For a 10 MiB HTML text: the peers
open it as a file, ours gets it pasted into its text box (it opens no files); and ours gets a
single line of 100 MiB pasted.

Usage: startup.py BUILD_DIR [RUNS [ONLY]]   (needs Xvfb, xdotool, xclip, python3-xlib)
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

BUILD = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
# Optional: only the plans whose names start with one of these, comma-separated.
ONLY = sys.argv[3].split(",") if len(sys.argv) > 3 else None
EDITOR = os.path.join(BUILD, "app", "orvak-html-editor")
FLOOR = os.path.join(BUILD, "bench", "floor_messagebox")
TICK = os.sysconf("SC_CLK_TCK")


def html_file(path, size):
    line = '<li class="item-{0}"><a href="/page/{0}">Caf\u00e9 \u201c{0}\u201d &amp; more</a></li>\n'
    with open(path, "w", encoding="utf-8") as f:
        written, i = 0, 0
        while written < size:
            text = line.format(i)
            f.write(text)
            written += len(text)
            i += 1


def html_line(path, size):
    piece = '<div class="c"><a href="/x">link</a></div>'
    with open(path, "w", encoding="utf-8") as f:
        f.write((piece * (size // len(piece) + 1))[:size])


class Screen:
    def __init__(self):
        self.name = ":%d" % (200 + os.getpid() % 600)
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                self.display = display.Display(self.name)
                break
            except Exception:
                time.sleep(0.05)
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        self.atom_pid = self.display.intern_atom("_NET_WM_PID")

    def env(self):
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def drain(self):
        while self.display.pending_events():
            self.display.next_event()

    def wait_map(self, pid=None, title=None, timeout=20):
        """Time at which a window of that process (or with that title) is mapped."""
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            if not self.display.pending_events():
                select.select([self.display.fileno()], [], [], 0.05)
                if not self.display.pending_events():
                    continue
            event = self.display.next_event()
            if event.type != X.MapNotify:
                continue
            now = time.perf_counter()
            window = event.window
            try:
                if title is not None:
                    name = window.get_wm_name()
                    if name == title:
                        return now, window, None
                    continue
                prop = window.get_full_property(self.atom_pid, X.AnyPropertyType)
                if prop is not None and prop.value[0] in family(pid):
                    return now, window, prop.value[0]
            except Exception:
                continue
        raise RuntimeError("no window was mapped")

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()


def family(pid):
    """The process and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    found, grew = {pid}, True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in found and child not in found:
                found.add(child)
                grew = True
    return found


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def wait_idle(pid, quiet=0.3, timeout=120):
    """Time of the last CPU tick the process used before it stayed idle for `quiet` s."""
    last, changed = cpu_ticks(pid), time.perf_counter()
    end = changed + timeout
    while time.perf_counter() < end:
        time.sleep(0.01)
        ticks = cpu_ticks(pid)
        now = time.perf_counter()
        if ticks != last:
            last, changed = ticks, now
        elif now - changed >= quiet:
            return changed
    return changed


def measure(screen, command, env_extra=None, then=None):
    screen.drain()
    env = screen.env()
    env.update(env_extra or {})
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        mapped, window, owner = screen.wait_map(pid=process.pid)
        idle = wait_idle(owner)
        result = {"map_ms": (mapped - start) * 1e3, "idle_ms": (idle - start) * 1e3,
                  "rss_mib": resident_mib(owner)}
        if then:
            result.update(then(screen, process, window))
        return result
    finally:
        for member in family(process.pid):
            try:
                os.kill(member, 9)
            except OSError:
                pass
        process.wait()


def ours_main_window(screen, process, credits):
    """Answers the credits box; the main window up and empty."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(credits.id), "key", "Return"],
                   env=screen.env(), check=True)
    _, window, _ = screen.wait_map(title="HTML editor by Kestlow 1.2")
    wait_idle(process.pid)
    return {"main_rss_mib": resident_mib(process.pid), "main_window": window}


def ours_paste(path):
    def run(screen, process, credits):
        shown = ours_main_window(screen, process, credits)
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1", "-i", path],
                                env=screen.env())
        time.sleep(0.3)
        start = time.perf_counter()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(shown["main_window"].id),
                        "key", "ctrl+v"], env=screen.env(), check=True)
        idle = wait_idle(process.pid)
        clip.kill()
        return {"main_rss_mib": shown["main_rss_mib"], "paste_idle_ms": (idle - start) * 1e3,
                "paste_rss_mib": resident_mib(process.pid)}
    return run


def summary(values):
    values = sorted(values)
    return "%8.1f  (%.1f-%.1f)" % (statistics.median(values), values[0], values[-1])


def main():
    work = tempfile.mkdtemp()
    big = os.path.join(work, "page.html")
    html_file(big, 10 * 1024 * 1024)
    line = os.path.join(work, "line.html")
    html_line(line, 100 * 1024 * 1024)
    data_home = os.path.join(work, "data")
    screen = Screen()
    rows = []
    try:
        plans = [
            ("floor: one Qt message box", [FLOOR], None, None),
            ("orvak-html-editor", [EDITOR], {"XDG_DATA_HOME": data_home}, ours_main_window),
            ("FeatherPad (Qt)", ["featherpad", "--standalone"], None, None),
            ("Mousepad (GTK)", ["dbus-run-session", "mousepad"], None, None),
            ("orvak-html-editor, 10 MiB pasted", [EDITOR], {"XDG_DATA_HOME": data_home},
             ours_paste(big)),
            ("orvak-html-editor, a 100 MiB line pasted", [EDITOR], {"XDG_DATA_HOME": data_home},
             ours_paste(line)),
            ("FeatherPad, 10 MiB file", ["featherpad", "--standalone", big], None, None),
            ("Mousepad, 10 MiB file", ["dbus-run-session", "mousepad", big], None, None),
        ]
        for name, command, env, then in plans:
            if ONLY and not any(name.startswith(prefix) for prefix in ONLY):
                continue
            runs = []
            for _ in range(RUNS):
                try:
                    runs.append(measure(screen, command, env, then))
                except Exception as error:  # a peer that fails is reported, not fatal
                    print("%s: %s" % (name, error), file=sys.stderr)
            if runs:
                rows.append((name, runs))
    finally:
        screen.close()

    print("| program | first window mapped, ms | idle, ms | resident, MiB | more |")
    print("|---|---|---|---|---|")
    for name, runs in rows:
        extra = []
        for key, label in (("main_rss_mib", "main window up: resident MiB"),
                           ("paste_idle_ms", "paste until idle, ms"),
                           ("paste_rss_mib", "after paste: resident MiB")):
            if key in runs[0]:
                extra.append("%s %s" % (label, summary([r[key] for r in runs]).strip()))
        print("| %s | %s | %s | %s | %s |" % (
            name, summary([r["map_ms"] for r in runs]), summary([r["idle_ms"] for r in runs]),
            summary([r["rss_mib"] for r in runs]), "; ".join(extra)))
    print("\nmedian (min-max) of %d runs each" % RUNS)


if __name__ == "__main__":
    main()
