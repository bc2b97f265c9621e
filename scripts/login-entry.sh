# shellcheck shell=bash
# Sourced by install.sh and uninstall.sh: the user's "Open at login" entry, which the program writes
# as $XDG_CONFIG_HOME/autostart/<desktop-entry id>.desktop with Exec="<program>". An install makes
# it start the installed program; an uninstall removes it when it starts the program removed.

# The Exec= value of the desktop entry $1 without its trailing " %u": the program as the entry
# format quotes it (bare when it needs no quotes).
entry_program_value() {
  sed -n 's/^Exec=\(.*\) %u$/\1/p' "$1" | head -n 1
}

# The Exec= value the program writes for that program: always in double quotes.
login_exec_value() {
  case "$1" in
    \"*) printf '%s' "$1" ;;
    *) printf '"%s"' "$1" ;;
  esac
}

# The login entry for the desktop-entry id $1, when it is a file of this user's (not a link: what
# it points to is not ours to rewrite).
login_entry_of() {
  local entry="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/$1.desktop"
  [ -f "$entry" ] && [ ! -L "$entry" ] && [ -O "$entry" ] && printf '%s' "$entry"
}

# Whether the login entry $1 starts the program whose installed Exec= value is $2.
login_entry_starts() {
  grep -qxF -e "Exec=$2" -e "Exec=$(login_exec_value "$2")" "$1"
}

# Makes the login entry $1 start the program whose installed Exec= value is $2, written whole
# beside it (mode 0600, as the program writes it) and moved into place.
point_login_entry_at() {
  local entry=$1 value
  value=$(login_exec_value "$2")
  grep -qxF "Exec=$value" "$entry" && return 0
  local written
  written=$(mktemp "$entry.XXXXXX") || return 1
  if EXEC_VALUE="$value" awk '/^Exec=/ { print "Exec=" ENVIRON["EXEC_VALUE"]; next } { print }' "$entry" >"$written" \
      && mv -f "$written" "$entry"; then
    return 0
  fi
  rm -f "$written"
  return 1
}
