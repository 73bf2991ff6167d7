#!/usr/bin/env bash
# Runs a command under a Wayland compositor of its own (weston, headless, with the title
# bars Qt draws itself, as on GNOME), on a 1920 x 1080 output at the scale WESTON_SCALE
# (1 when unset). Qt programs in it use the Wayland platform.
# Usage: wayland_session.sh COMMAND [ARGUMENT...]
set -euo pipefail
runtime=$(mktemp -d)
weston=""
cleanup() {
  [ -n "$weston" ] && kill "$weston" 2>/dev/null && wait "$weston" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket=wayland-orvak --width=1920 --height=1080 \
  --scale="${WESTON_SCALE:-1}" --idle-time=0 --log="$runtime/weston.log" &
weston=$!
for _ in $(seq 100); do
  [ -S "$runtime/wayland-orvak" ] && break
  sleep 0.1
done
if [ ! -S "$runtime/wayland-orvak" ]; then
  echo "weston did not start:" >&2
  cat "$runtime/weston.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=wayland-orvak QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
