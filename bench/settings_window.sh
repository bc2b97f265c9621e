#!/usr/bin/env bash
# Opening the settings window and switching its panes, inside a private desktop.
#   bench/settings_window.sh BENCH_BUILD_FOLDER
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/run-desktop-benchmark.sh" bench_settings_window "${1:?usage: settings_window.sh BENCH_BUILD_FOLDER}"
