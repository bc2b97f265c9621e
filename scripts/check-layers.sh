#!/usr/bin/env bash
# Checks that every folder of src/ includes only its own headers and those of the layers below it,
# so the folders form no cycle. Prints each wrong include and exits 1 when there is one.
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

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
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
exit $status
