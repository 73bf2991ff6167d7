#!/usr/bin/env python3
"""Owns the X11 clipboard, offers text and never hands it over, as an owner does that
cannot send what it holds (a text too large for it) or hangs. Prints "ready" once it owns the
clipboard; runs until killed."""
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

screen_display = display.Display()
window = screen_display.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = screen_display.intern_atom("CLIPBOARD")
targets = screen_display.intern_atom("TARGETS")
offered = [targets, screen_display.intern_atom("UTF8_STRING"),
           screen_display.intern_atom("text/plain;charset=utf-8"), Xatom.STRING]
window.set_selection_owner(clipboard, X.CurrentTime)
screen_display.flush()
if screen_display.get_selection_owner(clipboard) != window:
    sys.exit("could not own the clipboard")
print("ready", flush=True)

while True:
    request = screen_display.next_event()
    if request.type != X.SelectionRequest or request.target != targets:
        continue  # the text itself is never sent
    request.requestor.change_property(request.property, Xatom.ATOM, 32, offered)
    request.requestor.send_event(event.SelectionNotify(
        time=request.time, requestor=request.requestor, selection=request.selection,
        target=request.target, property=request.property))
    screen_display.flush()
