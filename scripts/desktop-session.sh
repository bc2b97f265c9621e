#!/usr/bin/env bash
# Runs one command inside a private desktop: Xvfb, a D-Bus session, the AT-SPI bus, openbox and a
# tray host, with a HOME, XDG folders and an environment of its own (private-environment.sh). The
# session bus has its own configuration and service folder, so it starts none of the services
# installed on the machine. Waits until each piece answers before the next starts, and stops
# everything it started, by process id, whatever the command's outcome.
#
#   scripts/desktop-session.sh COMMAND [ARGS…]     exits with COMMAND's status
set -u

[ $# -gt 0 ] || { echo "usage: desktop-session.sh COMMAND [ARGS…]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/private-environment.sh
source "$here/private-environment.sh"

session=$(mktemp -d "${TMPDIR:-/tmp}/scrivlet-desktop.XXXXXX")
chmod 700 "$session"
started=()

# Stops a process and everything it started, children first so none is re-parented and missed.
stop_tree() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    stop_tree "$child"
  done
  kill -TERM "$pid" 2>/dev/null
}

finish() {
  local index
  for ((index = ${#started[@]} - 1; index >= 0; index--)); do
    stop_tree "${started[index]}"
  done
  for pid in "${started[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$session"
}
trap finish EXIT
trap 'exit 130' INT TERM

fail() { echo "desktop-session: $*" >&2; exit 1; }

# Waits up to ~10 s for a check to pass.
wait_for() {
  local what=$1; shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "$what did not come up"
}

# Set before the bus starts, so services it starts inherit them.
use_private_environment "$session"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_SESSION_TYPE=x11 NO_AT_BRIDGE=0 GTK_A11Y=atspi

# Without -noreset about one start in ten fails when the first client leaves.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$session/display" >"$session/xvfb.log" 2>&1 &
started+=($!)
wait_for "Xvfb" test -s "$session/display"
export DISPLAY=":$(head -n1 "$session/display")"
wait_for "the X server" xprop -root _NET_DUMMY

# The session bus activates only what its own service folder lists (nothing: the tests start the
# services they use themselves), never what is installed in the system's dbus-1/services.
mkdir -p "$session/bus/services"
cp "$here/session-bus.conf" "$session/bus/session.conf"
dbus-daemon --config-file="$session/bus/session.conf" --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  >"$session/dbus.log" 2>&1 &
started+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
wait_for "the D-Bus session" gdbus call --session --dest org.freedesktop.DBus \
  --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetId

# Qt 6.4 does not start the accessibility bus itself.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$session/atspi.log" 2>&1 &
started+=($!)
wait_for "the AT-SPI bus" gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress

openbox --sm-disable >"$session/openbox.log" 2>&1 &
started+=($!)
wait_for "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true >"$session/trayer.log" 2>&1 &
started+=($!)
wait_for "the tray host" sh -c 'xwininfo -root -tree | grep -q "\"panel\""'

"$@" &
command_pid=$!
started+=("$command_pid")
wait "$command_pid"
status=$?
exit "$status"
