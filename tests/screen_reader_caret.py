#!/usr/bin/python3
"""A screen reader moving the caret of the text box of the program named on the command line
to an offset, over the accessibility bus, as Orca does when the user routes the caret (a
braille display's routing key): prints what the call answered."""
import json
import sys

from gi.repository import Atspi

from screen_reader import find_box


def main():
    Atspi.set_timeout(5000, 5000)
    program, offset = sys.argv[1], int(sys.argv[2])
    box = find_box(program)
    if box is None:
        print(json.dumps({"error": "no text box"}), flush=True)
        return 1
    try:
        moved = box.queryText().setCaretOffset(offset)
        print(json.dumps({"moved": bool(moved)}), flush=True)
    except Exception as error:  # a call that timed out: the program answers no more
        print(json.dumps({"error": str(error)}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
