#!/usr/bin/env bash
# How fast the program starts and how much memory it holds once idle, inside a private desktop:
# from exec to our tray icon's embedding in the tray host (an X event watcher, no polling), over
# RUNS starts (default 20), each with fresh settings folders (welcome guide done, no model, no
# automatic update check). Then VmRSS and Pss of the last start, 10 s after its icon appeared.
#   bench/shell_start.sh BUILD_FOLDER          (the Release build's folder, e.g. build/release)
set -euo pipefail
folder=$(cd "${1:?usage: shell_start.sh BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(find "$folder" -maxdepth 3 -type f -name scrivlet -perm -u+x | head -n1)
watch="$folder/bench/shell_start_watch"
[ -x "$program" ] || { echo "shell_start: no scrivlet under $folder" >&2; exit 1; }
[ -x "$watch" ] || { echo "shell_start: $watch is not built" >&2; exit 1; }

# The private desktop keeps none of the caller's variables: what the runs need goes in by name.
if [ "${SHELL_START_INSIDE:-}" != 1 ]; then
  exec bash "$here/scripts/desktop-session.sh" env SHELL_START_INSIDE=1 RUNS="${RUNS:-20}" \
    SETTLE_SECONDS="${SETTLE_SECONDS:-10}" bash "$0" "$@"
fi

runs=$RUNS
settled=$SETTLE_SECONDS
times=()
pid=
for run in $(seq "$runs"); do
  home=$(mktemp -d)
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  mkdir -p "$XDG_CONFIG_HOME/Scrivlet"
  printf '%s' '{"onboarding.completed":{"type":"bool","value":true},"updates.automatic":{"type":"bool","value":false}}' \
    >"$XDG_CONFIG_HOME/Scrivlet/defaults.json"
  read -r milliseconds pid < <("$watch" "$program")
  times+=("$milliseconds")
  if [ "$run" -lt "$runs" ]; then
    kill -TERM "$pid"; while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    rm -rf "$home"
  fi
done

sleep "$settled"
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
kill -TERM "$pid"; while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
rm -rf "$home"

printf '%s\n' "${times[@]}" | sort -n | awk -v runs="$runs" -v rss="$rss" -v pss="$pss" -v settle="$settled" '
  { t[NR] = $1 }
  END {
    median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "shell start, exec to tray icon, %d runs (first run cold, the rest warm): median %.1f ms, max %.1f ms\n", runs, median, t[NR]
    printf "idle memory %s s after start: VmRSS %.1f MB, Pss %.1f MB\n", settle, rss / 1024, pss / 1024
  }'
