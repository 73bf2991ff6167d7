#!/usr/bin/python3
"""A screen reader's side of the accessibility bus, for the text box test: finds the text
box of the program named on the command line, prints where its first characters are and
which character is at a point, then every text event the box sends, one per line."""
import json
import sys

import pyatspi
from gi.repository import Atspi


def find_text(accessible, depth=0):
    if accessible is None or depth > 12:
        return None
    if accessible.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and "EditableText" in \
            pyatspi.listInterfaces(accessible):
        return accessible
    for child in accessible:
        found = find_text(child, depth + 1)
        if found is not None:
            return found
    return None


def find_box(program):
    """The text box of the program of that name on the bus, or None."""
    box = None
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == program:
            box = find_text(app)
    return box


def box_and_offset():
    """For the scripts that ask one thing at an offset: the text box of the program named by
    the first argument and the offset given second, each call answered within 5 s; where
    there is no box, says so as JSON and ends."""
    Atspi.set_timeout(5000, 5000)
    box = find_box(sys.argv[1])
    if box is None:
        print(json.dumps({"error": "no text box"}), flush=True)
        sys.exit(1)
    return box, int(sys.argv[2])


def main():
    box = find_box(sys.argv[1])
    if box is None:
        print("no text box", flush=True)
        return 1
    text = box.queryText()
    for offset in (0, 1):
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        print(f"extents {offset} {x} {y} {width} {height}", flush=True)
        at = text.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
        print(f"offset at its middle {at}", flush=True)

    def heard(event):
        if event.source == box:
            print(f"{event.type} {event.detail1} {event.detail2} {event.any_data!r}", flush=True)

    pyatspi.Registry.registerEventListener(
        heard, "object:text-changed", "object:text-caret-moved", "object:text-selection-changed")
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
