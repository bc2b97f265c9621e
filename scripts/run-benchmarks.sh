#!/usr/bin/env bash
# Runs every benchmark program and script, one after the other, so their figures stand together.
set -euo pipefail
folder=${1:?usage: run-benchmarks.sh BENCH_BUILD_FOLDER}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
status=0
for program in "$folder"/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  QT_QPA_PLATFORM=offscreen "$program" --benchmark_counters_tabular=true || status=1
done
for script in "$here"/bench/*.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$script")"
  bash "$script" "$folder" || status=1
done
exit "$status"
