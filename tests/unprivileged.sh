#!/usr/bin/env bash
# Runs a test program as a user without privileges: root may write whatever the permissions
# say, so what is refused for want of them is seen only as someone else. The program is run
# from a copy that user may read (the build may lie in root's own home).
# Usage: unprivileged.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$1" "$copy/"
chmod -R a+rX "$copy"
program="$copy/$(basename "$1")"
shift
cd /tmp
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp TMPDIR=/tmp "$program" "$@"
