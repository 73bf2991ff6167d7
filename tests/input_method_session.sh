#!/usr/bin/env bash
# Inside a desktop session: starts the ibus input method daemon with the Cangjie table
# engine (type "hqi" and Space for 我) and runs a command whose Qt programs use ibus.
# Usage: input_method_session.sh COMMAND [ARGUMENT...]
set -uo pipefail
ibus-daemon --daemonize --panel=disable --xim --replace 2>/dev/null
for _ in $(seq 100); do
  ibus engine table:cangjie3 2>/dev/null && break
  sleep 0.1
done
if [ "$(ibus engine 2>/dev/null)" != "table:cangjie3" ]; then
  echo "input_method_session: the ibus Cangjie engine did not start" >&2
  exit 1
fi
status=0
QT_IM_MODULE=ibus "$@" || status=$?
ibus exit >/dev/null 2>&1
exit "$status"
