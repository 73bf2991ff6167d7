#!/usr/bin/python3
"""A screen reader reading the text box of the program named on the command line, over the
accessibility bus, with the calls Orca makes: the character, word, line and sentence at an
offset and those before and after it, "say all" by lines and by sentences (each unit asked
for at the end of the one before, to the end of the text), and the attributes of the text.
Prints one JSON object; a call that gets no answer in 5 s is a frozen program."""
import json
import sys

import pyatspi

from screen_reader import box_and_offset

BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word": pyatspi.TEXT_BOUNDARY_WORD_START,
    "sentence": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "line": pyatspi.TEXT_BOUNDARY_LINE_START,
}


def range_of(answer):
    text, start, end = answer
    return [text, start, end]


def say_all(text, boundary, count):
    units = []
    offset = 0
    while offset < count and len(units) <= count:
        found, start, end = text.getTextAtOffset(offset, boundary)
        units.append(found)
        if end <= offset:
            break
        offset = end
    return units


def main():
    box, offset = box_and_offset()
    text = box.queryText()
    count = text.characterCount
    result = {"count": count, "caret": text.caretOffset}
    try:
        for name, boundary in BOUNDARIES.items():
            result[name] = {
                "at": range_of(text.getTextAtOffset(offset, boundary)),
                "before": range_of(text.getTextBeforeOffset(offset, boundary)),
                "after": range_of(text.getTextAfterOffset(offset, boundary)),
                "at end": range_of(text.getTextAtOffset(count, boundary)),
            }
        result["say all by line"] = say_all(text, pyatspi.TEXT_BOUNDARY_LINE_START, count)
        result["say all by sentence"] = say_all(text, pyatspi.TEXT_BOUNDARY_SENTENCE_START, count)
        attributes, start, end = text.getAttributeRun(offset, False)
        result["attributes"] = [dict(item.split(":", 1) for item in attributes), start, end]
        result["whole"] = text.getText(0, -1)
    except Exception as error:  # a call that timed out: the program answers no more
        result["error"] = str(error)
    print(json.dumps(result), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
