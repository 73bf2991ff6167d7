#!/usr/bin/python3
"""Flat review as Orca 43 begins it, over the accessibility bus: the caret routed to an offset
of the text box of the program named on the command line, then two binary searches over the
characters' extents for the first and the last character inside the box's window, keeping to
the window as Orca does. Prints the offsets found and how many extents were asked."""
import json
import sys

import pyatspi
from screen_reader import box_and_offset


def main():
    box, offset = box_and_offset()
    text = box.queryText()
    text.setCaretOffset(offset)
    window = box
    while window.parent is not None and window.parent.getRole() != pyatspi.ROLE_APPLICATION:
        window = window.parent
    wx, wy, ww, wh = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    count = text.characterCount
    asked = 0

    def y_of(at):
        nonlocal asked
        asked += 1
        _, y, _, height = text.getCharacterExtents(at, pyatspi.DESKTOP_COORDS)
        return y, height

    # The first character whose bottom is inside the window, and the last whose top is.
    low, high = 0, count
    while low < high:
        middle = (low + high) // 2
        y, height = y_of(middle)
        if y + height <= wy:
            low = middle + 1
        else:
            high = middle
    first = low
    low, high = first, count
    while low < high:
        middle = (low + high) // 2
        y, _ = y_of(middle)
        if y < wy + wh:
            low = middle + 1
        else:
            high = middle
    print(json.dumps({"first": first, "last": low - 1, "asked": asked}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
