#!/usr/bin/python3
"""A screen reader's view of the program named on the command line, over the accessibility
bus: prints, as JSON, the role and name of each of its windows, as Orca's "speak title" and
"where am I" read them."""
import json
import sys

import pyatspi
from gi.repository import Atspi


def main():
    Atspi.set_timeout(5000, 5000)
    windows = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == sys.argv[1]:
            for window in app:
                windows.append({"role": window.getRoleName(), "name": window.name})
    print(json.dumps(windows), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
