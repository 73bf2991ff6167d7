#!/usr/bin/env bash
# Runs a command under a Wayland compositor of its own, headless, on a 1920 x 1080 output at
# the scale WESTON_SCALE (1 when unset): weston (the title bars are Qt's own, as on GNOME;
# no xdg-output, so Qt takes the screen's size in pixels), or with WAYLAND_COMPOSITOR=sway,
# sway (tiling; logical sizes, as GNOME and Plasma give them). Sway refuses to run as root:
# as root it runs as nobody. Qt programs in it use the Wayland platform.
# Usage: wayland_session.sh COMMAND [ARGUMENT...]
set -euo pipefail
runtime=$(mktemp -d)
compositor=""
cleanup() {
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
scale=${WESTON_SCALE:-1}
case ${WAYLAND_COMPOSITOR:-weston} in
weston)
  XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-orvak \
    --width=1920 --height=1080 --scale="$scale" --idle-time=0 --log="$runtime/log" &
  ;;
sway)
  printf 'output HEADLESS-1 resolution 1920x1080 scale %s\n' "$scale" >"$runtime/sway.conf"
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$runtime"
    chmod a+r "$runtime/sway.conf"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp)
  fi
  "${as[@]}" env XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$runtime/sway.conf" >"$runtime/log" 2>&1 &
  ;;
*)
  echo "no such compositor: $WAYLAND_COMPOSITOR" >&2
  exit 1
  ;;
esac
compositor=$!
socket=""
for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
  [ -n "$socket" ] && break
  sleep 0.1
done
if [ -z "$socket" ]; then
  echo "the compositor did not start:" >&2
  cat "$runtime/log" >&2
  exit 1
fi
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
