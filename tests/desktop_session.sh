#!/usr/bin/env bash
# Runs a command in a desktop session of its own: an X server (Xvfb), a D-Bus session bus
# on which the accessibility bus is switched on (as a screen reader switches it on), and a
# private runtime folder. Qt programs in it use the X11 platform.
# Usage: desktop_session.sh COMMAND [ARGUMENT...]
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
status=0
xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' dbus-run-session -- bash -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null
  "$@"' session "$@" 2> >(grep -v -e "Failed to set fd limit" -e "^dbus-daemon\[" -e "^SpiRegistry daemon" >&2) || status=$?
exit "$status"
