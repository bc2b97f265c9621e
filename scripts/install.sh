#!/usr/bin/env bash
# Installs the built program below PREFIX (under $DESTDIR when that is set), adds what it put to the
# list <prefix>/share/scrivlet/install_manifest.txt that scripts/uninstall.sh removes, and refreshes
# the desktop's indexes of entries and icons where their tools exist (not for a staged $DESTDIR).
#
#   scripts/install.sh BUILD_FOLDER PREFIX
set -euo pipefail

fail() { printf 'install: %s\n' "$*" >&2; exit 1; }

[ $# -eq 2 ] || fail "usage: install.sh BUILD_FOLDER PREFIX"
build=$1
prefix=$2
case "$prefix" in
  /*) ;;
  *) fail "PREFIX must be an absolute path (it is $prefix)" ;;
esac
prefix=${prefix%/}
root="${DESTDIR:-}$prefix"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/desktop-indexes.sh
source "$here/desktop-indexes.sh"
# shellcheck source=scripts/login-entry.sh
source "$here/login-entry.sh"

rm -f "$build/install_manifest.txt"
cmake --install "$build" --prefix "$prefix" --strip >"$build/install.log" 2>&1 \
  || { cat "$build/install.log" >&2; fail "cmake --install failed"; }
[ -s "$build/install_manifest.txt" ] || fail "the install wrote no list of its files"

# The list names the files as the installed system sees them (without $DESTDIR). What earlier
# installs into this prefix put stays on it, so uninstall removes that too.
manifest="$root/share/scrivlet/install_manifest.txt"
mkdir -p "$(dirname "$manifest")"
{
  [ -f "$manifest" ] && cat "$manifest"
  cat "$build/install_manifest.txt"
  echo
  echo "$prefix/share/scrivlet/install_manifest.txt"
} | sed '/^$/d' | sort -u >"$manifest.new"
mv "$manifest.new" "$manifest"

[ -n "${DESTDIR:-}" ] || refresh_desktop_indexes "$root"

# When the user has Scrivlet open at login, login starts the installed program from now on (the
# program itself keeps it so, whichever copy of it runs).
login_moved=
if [ -z "${DESTDIR:-}" ]; then
  entry=$(grep -m 1 '/share/applications/[^/]*\.desktop$' "$build/install_manifest.txt" || true)
  if [ -n "$entry" ] && login=$(login_entry_of "$(basename "$entry" .desktop)"); then
    value=$(entry_program_value "$entry")
    if [ -n "$value" ] && ! login_entry_starts "$login" "$value"; then
      if point_login_entry_at "$login" "$value"; then
        login_moved=$login
      else
        echo "install: $login could not be changed to start $prefix/bin/scrivlet" >&2
      fi
    fi
  fi
fi

echo "Installed Scrivlet in $root:"
echo "  $root/bin/scrivlet (the program; llama.cpp's libraries in $root/lib/scrivlet)"
echo "  $root/share/applications (its menu entry and scrivlet: link handler), $root/share/icons/hicolor (its icon)"
[ -z "$login_moved" ] || echo "  Open at login now starts it ($login_moved)."
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "  $prefix/bin is not on your PATH: add it to start scrivlet by name." ;;
esac
