#!/bin/bash
# Runs a program in a D-Bus session of its own with an unlocked GNOME keyring as secret service,
# in a throwaway home folder.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
unset BADGORA_SECRET_STORE XDG_RUNTIME_DIR
exec dbus-run-session -- bash -c 'echo -n badgora | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' keyring "$@"
