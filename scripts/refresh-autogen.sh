#!/usr/bin/env bash
# AUTOMOC misses a Q_OBJECT header that appears in a folder after the build tree was configured (the
# folder's sources are globbed). When the set of headers changes, drop the autogen stamps so moc looks
# at every header again. Cheap when nothing changed.
set -euo pipefail
build=${1:?usage: refresh-autogen.sh BUILD_FOLDER}
[ -d "$build" ] || exit 0
cd "$(dirname "${BASH_SOURCE[0]}")/.."
list=$(find src tests -name '*.h' | sort | sha256sum | cut -c1-16)
stamp="$build/.header-list"
if [ "$(cat "$stamp" 2>/dev/null)" != "$list" ]; then
  find "$build" -path '*_autogen/timestamp' -delete
  printf '%s\n' "$list" >"$stamp"
fi
