#!/usr/bin/env bash
# Checks that every folder of src/ includes only its own headers and those of the layers below it,
# and that every room of src/settings/ includes only its own and the rooms below it, so neither the
# folders nor the rooms form a cycle. Prints each wrong include and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"

# Bottom to top; folders on one line are side by side and include neither of each other.
layers=(
  "core"
  "platform"
  "model"
  "engines memory"
  "ui"
  "shell"
  "palette"
  "fix"
  "settings"
  "welcome"
  "app"
)

# The rooms of settings/, bottom to top in the same way: the pieces several panes share, the panes
# side by side, the window that holds them.
settings_rooms=(
  "common"
  "behaviour actions models providers memory"
  "window"
)

declare -A rank room_rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done
for i in "${!settings_rooms[@]}"; do
  for room in ${settings_rooms[$i]}; do room_rank[$room]=$i; done
done

status=0
# check_ranks <rank array> <prefix> <entry>...: each entry (a folder under src/<prefix>) may include
# only its own headers and those of entries ranked below it.
check_ranks() {
  local -n ranks=$1
  local prefix=$2 entry file line target
  shift 2
  for entry in "$@"; do
    if [ -z "${ranks[$entry]+set}" ]; then
      echo "check-layers: src/$prefix$entry is in no layer (add it to scripts/check-layers.sh)"
      status=1
      continue
    fi
    while IFS=: read -r file line target; do
      [ "$target" = "$entry" ] && continue
      if [ -z "${ranks[$target]+set}" ] || [ "${ranks[$target]}" -ge "${ranks[$entry]}" ]; then
        echo "check-layers: $file:$line includes $prefix$target/, which is not below $prefix$entry/"
        status=1
      fi
    done < <(grep -rnoE "^#include \"$prefix[a-z]+/" "$prefix$entry" | sed -E "s|#include \"$prefix([a-z]+)/|\1|")
  done
}

folders=(*/)
folders=("${folders[@]%/}")
check_ranks rank "" "${folders[@]}"
rooms=(settings/*/)
rooms=("${rooms[@]#settings/}")
rooms=("${rooms[@]%/}")
check_ranks room_rank "settings/" "${rooms[@]}"
if compgen -G "settings/*.[ch]*" >/dev/null; then
  echo "check-layers: src/settings/ keeps its files in its rooms: $(cd settings && ls -p | grep -v -e / -e CMakeLists.txt | tr '\n' ' ')"
  status=1
fi
exit $status
