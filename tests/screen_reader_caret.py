#!/usr/bin/python3
"""A screen reader moving the caret of the text box of the program named on the command line
to an offset, over the accessibility bus, as Orca does when the user routes the caret (a
braille display's routing key): prints what the call answered."""
import json
import sys

from screen_reader import box_and_offset


def main():
    box, offset = box_and_offset()
    try:
        moved = box.queryText().setCaretOffset(offset)
        print(json.dumps({"moved": bool(moved)}), flush=True)
    except Exception as error:  # a call that timed out: the program answers no more
        print(json.dumps({"error": str(error)}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
