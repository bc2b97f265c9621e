#!/usr/bin/env bash
# Runs bench_fix_coordinator inside a private desktop (Xvfb, D-Bus, the accessibility bus, openbox),
# against the Qt text target of the platform tests.
#   bench/fix_coordinator.sh BENCH_BUILD_FOLDER
set -euo pipefail
folder=$(cd "${1:?usage: fix_coordinator.sh BENCH_BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target="$folder/../tests/platform_qt_text_target"
[ -x "$target" ] || { echo "fix_coordinator: $target is not built (the tests build it)" >&2; exit 1; }
SCRIVLET_QT_TEXT_TARGET="$target" bash "$here/scripts/desktop-session.sh" \
  "$folder/bench_fix_coordinator" --benchmark_counters_tabular=true
