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
for folder in */; do
  folder=${folder%/}
  if [ -z "${rank[$folder]+set}" ]; then
    echo "check-layers: src/$folder is in no layer (add it to scripts/check-layers.sh)"
    status=1
    continue
  fi
  while IFS=: read -r file line target; do
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+set}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "check-layers: $file:$line includes $target/, which is not below $folder/"
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z]+/' "$folder" | sed -E 's/#include "([a-z]+)\//\1/')
done

for room in settings/*/; do
  room=${room#settings/}
  room=${room%/}
  if [ -z "${room_rank[$room]+set}" ]; then
    echo "check-layers: src/settings/$room is in no room (add it to scripts/check-layers.sh)"
    status=1
    continue
  fi
  while IFS=: read -r file line target; do
    [ "$target" = "$room" ] && continue
    if [ -z "${room_rank[$target]+set}" ] || [ "${room_rank[$target]}" -ge "${room_rank[$room]}" ]; then
      echo "check-layers: $file:$line includes settings/$target/, which is not below settings/$room/"
      status=1
    fi
  done < <(grep -rnoE '^#include "settings/[a-z]+/' "settings/$room" | sed -E 's/#include "settings\/([a-z]+)\//\1/')
done
if compgen -G "settings/*.[ch]*" >/dev/null; then
  echo "check-layers: src/settings/ keeps its files in its rooms: $(cd settings && ls -p | grep -v -e / -e CMakeLists.txt | tr '\n' ' ')"
  status=1
fi
exit $status
