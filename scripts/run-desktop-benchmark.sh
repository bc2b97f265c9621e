#!/usr/bin/env bash
# Runs one benchmark program that needs a desktop inside a private one (Xvfb, D-Bus, the
# accessibility bus, openbox), against the Qt (and GTK) text targets of the platform tests.
#   scripts/run-desktop-benchmark.sh PROGRAM_NAME BENCH_BUILD_FOLDER
set -euo pipefail
program=${1:?usage: run-desktop-benchmark.sh PROGRAM_NAME BENCH_BUILD_FOLDER}
folder=$(cd "${2:?usage: run-desktop-benchmark.sh PROGRAM_NAME BENCH_BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target="$folder/../tests/platform_qt_text_target"
[ -x "$target" ] || { echo "$program: $target is not built (the tests build it)" >&2; exit 1; }
SCRIVLET_QT_TEXT_TARGET="$target" SCRIVLET_GTK_TEXT_TARGET="$here/tests/platform/gtk_text_target.py" \
  SCRIVLET_CLIPBOARD_OWNER="$folder/../tests/platform_clipboard_owner" \
  bash "$here/scripts/desktop-session.sh" \
  "$folder/$program" --benchmark_counters_tabular=true
