#!/usr/bin/env bash
# A whole fix through the fix coordinator with an engine that answers at once, inside a private
# desktop.
#   bench/fix_coordinator.sh BENCH_BUILD_FOLDER
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/run-desktop-benchmark.sh" bench_fix_coordinator "${1:?usage: fix_coordinator.sh BENCH_BUILD_FOLDER}"
