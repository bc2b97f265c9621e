#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset) and runs each for a fixed time, keeping its corpus
# and anything it finds under build/fuzz/. Prints one line per target: executions, corpus size and
# findings. Not part of `make test`.
#
#   scripts/run-fuzzers.sh [seconds per target (default 60)] [target…]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
seconds=${1:-60}
shift || true
prefix=$(source scripts/llama-version.sh && llama_prefix)

cmake --preset fuzz -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
bash scripts/refresh-autogen.sh build/fuzz
cmake --build --preset fuzz --target fuzzers -j "${JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # One program per fuzz/fuzz_<name>.cpp (the build folder also holds their fuzz_*_autogen folders).
  for source in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

# The files the targets write go to a folder in memory that is removed however a run ends.
work=$(mktemp -d /dev/shm/scrivlet-fuzz-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

status=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  log=build/fuzz/$target.log
  # Seeds, when the target has some, start the corpus.
  [ -d "fuzz/seeds/$target" ] && cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  set +e
  SCRIVLET_FUZZ_FOLDER=$work ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$log" 2>&1
  code=$?
  set -e
  rm -rf "${work:?}"/*
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$findings" -type f | wc -l)
  printf '%-22s %10s executions  %6s inputs in corpus  %s findings\n' \
    "$target" "${runs:-?}" "$(find "$corpus" -type f | wc -l)" "$found"
  if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    echo "  see $log and $findings/" >&2
  fi
done
exit $status
