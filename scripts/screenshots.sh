#!/usr/bin/env bash
# Pictures of the program's windows, panes, menus and panels in the light and the dark look, for
# people to look at. They are no test (`make test` takes none): this builds, then runs the tests
# that draw them with SCRIVLET_SCREENSHOTS set, desktop ones on their private desktop.
#
#   scripts/screenshots.sh            # every picture
#   scripts/screenshots.sh WORD       # only the tests whose name contains WORD (general_pane, welcome…)
#
# The pictures (<name>-light.png, <name>-dark.png) go to $SCRIVLET_SCREENSHOTS, else
# build/screenshots/. JOBS (3) sets the build's and the runs' parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${SCRIVLET_SCREENSHOTS:-build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
jobs="${JOBS:-3}"
make --no-print-directory build JOBS="$jobs"

# Every test that draws pictures; CTest names a test <folder>_<file name>.
selected=()
while IFS= read -r source; do
    relative="${source#tests/}"
    folder="$(dirname "$relative")"
    name="${folder//\//_}_$(basename "$source" .cpp)"
    if [[ -z "${1:-}" || "$name" == *"$1"* ]]; then
        selected+=("$name")
    fi
done < <(grep -rlE 'writeScreenshot|writeLightAndDarkScreenshots|SCRIVLET_PICTURES_ONLY' tests --include='test_*.cpp' | sort)
if [[ ${#selected[@]} -eq 0 ]]; then
    echo "screenshots: no test that draws pictures matches '${1:-}'" >&2
    exit 1
fi

pattern="^($(IFS='|'; echo "${selected[*]}"))\$"
SCRIVLET_SCREENSHOTS="$out" ctest --test-dir build/default -R "$pattern" -j "$jobs" --output-on-failure
echo "screenshots: $(find "$out" -name '*.png' | wc -l) pictures in $out"
