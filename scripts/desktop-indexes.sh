# Sourced by install.sh and uninstall.sh: refreshes the desktop's indexes below a prefix.

# The applications folder's index of link and file handlers (mimeinfo.cache), where
# update-desktop-database exists; the icon theme's cache only where one is kept already (without a
# cache the desktop reads the icon folders themselves, so none is started here).
refresh_desktop_indexes() {
  local root=$1
  local applications="$root/share/applications" icons="$root/share/icons/hicolor"
  if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$applications" ]; then
    update-desktop-database -q "$applications" || echo "install: update-desktop-database $applications failed" >&2
  fi
  if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$icons/icon-theme.cache" ]; then
    gtk-update-icon-cache -q -f -t "$icons" || echo "install: gtk-update-icon-cache $icons failed" >&2
  fi
}
