#!/usr/bin/env bash
# Removes what scripts/install.sh put below PREFIX (under $DESTDIR when that is set): exactly the
# files on its list <prefix>/share/scrivlet/install_manifest.txt, then the program's own folders
# when they are empty, and refreshes the desktop's indexes where their tools exist.
#
#   scripts/uninstall.sh PREFIX
set -euo pipefail

fail() { printf 'uninstall: %s\n' "$*" >&2; exit 1; }

[ $# -eq 1 ] || fail "usage: uninstall.sh PREFIX"
prefix=${1%/}
root="${DESTDIR:-}$prefix"
manifest="$root/share/scrivlet/install_manifest.txt"
[ -f "$manifest" ] || fail "Scrivlet is not installed in $root (there is no $manifest)"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/desktop-indexes.sh
source "$here/desktop-indexes.sh"
# shellcheck source=scripts/login-entry.sh
source "$here/login-entry.sh"

# The program as the installed desktop entry starts it, read before the entry goes: a login entry
# that starts it would start nothing afterwards.
entry=$(grep -m 1 '/share/applications/[^/]*\.desktop$' "$manifest" || true)
removed_program=
login=
if [ -z "${DESTDIR:-}" ] && [ -n "$entry" ] && [ -f "$entry" ]; then
  removed_program=$(entry_program_value "$entry")
  login=$(login_entry_of "$(basename "$entry" .desktop)") || login=
fi

removed=0
while IFS= read -r listed; do
  # Only files below the prefix: a damaged list removes nothing else.
  case "$listed" in
    "$prefix"/*) ;;
    *) continue ;;
  esac
  case "/$listed/" in
    */../*) continue ;;
  esac
  path="${DESTDIR:-}$listed"
  if [ -L "$path" ] || [ -f "$path" ]; then
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
done <"$manifest"
rm -f -- "$manifest"
rmdir --ignore-fail-on-non-empty "$root/lib/scrivlet" "$root/share/scrivlet" 2>/dev/null || true

[ -n "${DESTDIR:-}" ] || refresh_desktop_indexes "$root"
echo "Removed Scrivlet from $root ($removed files)."
if [ -n "$login" ] && [ -n "$removed_program" ] && login_entry_starts "$login" "$removed_program"; then
  rm -f -- "$login" && echo "Scrivlet no longer opens at login: the program it started is gone ($login removed)."
fi
