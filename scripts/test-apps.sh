#!/usr/bin/env bash
# Fixes a selection in the apps people write in (Firefox ESR, Chromium with and without its
# renderer's accessibility, LibreOffice Writer, Kate, gedit, xterm) on a private desktop, with the
# real fix pipeline and a model on loopback, and prints one line per app, field and mode.
# Installs the apps it needs with apt-get when they are missing. Not part of `make test`.
#   scripts/test-apps.sh BUILD_FOLDER [APP…]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:?usage: test-apps.sh BUILD_FOLDER [APP…]}
shift
bash scripts/setup.sh apps
cmake --build "$build" --target apps_check -j "${JOBS:-$(nproc)}" >/dev/null
exec bash scripts/desktop-session.sh "$build/tests/apps_check" "$@"
