#!/usr/bin/env bash
# Runs one command offscreen in a world of its own under FOLDER (private-environment.sh): a HOME
# and XDG folders, the system data a desktop needs, no display and no D-Bus session. The plain
# tests run this way; FOLDER stays after the run, to be looked at.
#
#   scripts/offscreen-session.sh FOLDER COMMAND [ARGS…]     exits with COMMAND's status
set -u

[ $# -gt 1 ] || { echo "usage: offscreen-session.sh FOLDER COMMAND [ARGS…]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/private-environment.sh
source "$here/private-environment.sh"
root=$1
shift
mkdir -p "$root" || exit 1
use_private_environment "$(cd "$root" && pwd)"
export QT_QPA_PLATFORM=offscreen
exec "$@"
