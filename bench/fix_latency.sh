#!/usr/bin/env bash
# The desktop side of a fix (text bridge only, no model), inside a private desktop.
#   bench/fix_latency.sh BENCH_BUILD_FOLDER
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/run-desktop-benchmark.sh" bench_fix_latency "${1:?usage: fix_latency.sh BENCH_BUILD_FOLDER}"
