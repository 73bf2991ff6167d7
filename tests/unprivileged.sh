#!/usr/bin/env bash
# Runs a test program as a user without privileges: root may write whatever the permissions
# say, so what is refused for want of them is seen only as someone else.
# Usage: unprivileged.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
cd /tmp
exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp TMPDIR=/tmp "$@"
