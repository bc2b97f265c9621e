# Sourced by desktop-session.sh and offscreen-session.sh: the environment every test runs in, so
# that a test reads nothing of the machine's own desktop — neither the user's home nor the desktop
# session it was started from, nor what the installed applications add to the system: their
# desktop entries, link handlers, autostart entries, icons, D-Bus services (portals, settings
# daemons, file managers, key daemons) and dconf defaults. The suite then gives the same results on
# a bare machine and on a full desktop.

# Drops every exported variable but those that say how to run (the path, the terminal, the
# temporary folder, the user, the time zone, the sanitizers', coverage's and Qt's logging
# options) and our own SCRIVLET_* ones: what a desktop session sets (display, buses, desktop
# name, input methods, themes, scaling, XDG folders) stays outside.
keep_neutral_variables() {
  local name
  for name in $(compgen -e); do
    case $name in
      PATH | TERM | TMPDIR | USER | LOGNAME | SHELL | TZ | LD_LIBRARY_PATH) ;;
      ASAN_* | LSAN_* | UBSAN_* | TSAN_* | MSAN_* | LLVM_PROFILE_FILE | GCOV_PREFIX | GCOV_PREFIX_STRIP) ;;
      QT_LOGGING_RULES | QT_MESSAGE_PATTERN | QTEST_*) ;;
      SCRIVLET_*) ;;
      *) unset "$name" 2>/dev/null ;;
    esac
  done
}

# What a desktop still needs of the system's data, linked into FOLDER: MIME types, GSettings
# schemas, themes (openbox's among them), sounds, the Adwaita icons, the hicolor theme without the
# applications' icons, and openbox's configuration. XDG_DATA_DIRS and XDG_CONFIG_DIRS name FOLDER
# alone, so no applications/, dbus-1/, xdg-desktop-portal/, autostart/ or mimeapps.list of the
# machine is in sight.
link_system_data() {
  local folder=$1 data
  mkdir -p "$folder/share/icons/hicolor" "$folder/xdg"
  for data in mime glib-2.0 themes sounds icons/Adwaita icons/hicolor/index.theme; do
    if [ -e "/usr/share/$data" ]; then
      ln -sfn "/usr/share/$data" "$folder/share/$data"
    fi
  done
  if [ -e /etc/xdg/openbox ]; then
    ln -sfn /etc/xdg/openbox "$folder/xdg/openbox"
  fi
  export XDG_DATA_DIRS="$folder/share" XDG_CONFIG_DIRS="$folder/xdg"
}

# Makes FOLDER the test's world: home/ holds HOME and the XDG folders, system/ the system's data it
# may read. No D-Bus session (desktop-session.sh starts one of its own), and no system bus.
use_private_environment() {
  local root=$1
  keep_neutral_variables
  export LANG=C.UTF-8
  export HOME="$root/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  chmod 700 "$HOME"
  link_system_data "$root/system"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"
  # GSettings keep their values in each program's memory: no dconf to start, no machine defaults.
  export GSETTINGS_BACKEND=memory
}
