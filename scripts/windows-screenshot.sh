#!/bin/bash
# A picture of the installed Windows desk under Wine: the installer of the Windows build
# (scripts/windows-build.sh) is installed silently into a throwaway Wine prefix, the user's program folder
# is pointed at the Linux SHIP simulator on loopback, and the start-menu entry is opened on a virtual X
# display with Qt's Windows platform; once the main window shows its persons the screen is saved.
#   scripts/windows-screenshot.sh [OUT.png]   (default docs/screenshots/windows-wine-main-window.png)
#   BUILD_DIR        the Windows build (default build-windows/)
#   LINUX_BUILD_DIR  the Linux build whose bin/ship-sim serves SHIP (default build/)
#   USERS            persons the simulator serves (default 300)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$ROOT/docs/screenshots/windows-wine-main-window.png}")"
BUILD_DIR="$(realpath -m "${BUILD_DIR:-$ROOT/build-windows}")"
LINUX_BUILD_DIR="$(realpath -m "${LINUX_BUILD_DIR:-$ROOT/build}")"
USERS="${USERS:-300}"

source "$ROOT/scripts/debian-packages.sh"
install_missing wine wine64 xvfb xauth x11-utils imagemagick || { echo "the packages could not be installed" >&2; exit 1; }
SETUP="$(ls "$BUILD_DIR"/Badgora-*-win64-setup.exe 2>/dev/null | head -n 1)"
[ -n "$SETUP" ] || { echo "no installer in $BUILD_DIR (scripts/windows-build.sh makes one)" >&2; exit 1; }
SIM="$LINUX_BUILD_DIR/bin/ship-sim"
[ -x "$SIM" ] || { echo "$SIM is missing (BUILD_DIR=$LINUX_BUILD_DIR scripts/build.sh)" >&2; exit 1; }

export OUT SETUP SIM USERS
export WINEPREFIX
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/badgora-wine-shot.XXXXXX")"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT

xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -euo pipefail
  wineboot -i >/dev/null 2>&1
  timeout 300 wine "$SETUP" /S >/dev/null 2>&1
  wineserver -w
  dir="$WINEPREFIX/drive_c/Program Files/Badgora"
  menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Badgora"
  coproc SHIPSIM { exec "$SIM" --port 0 --bind 127.0.0.1 --users "$USERS" 2>&1; }
  trap "kill $SHIPSIM_PID 2>/dev/null || true" EXIT
  read -r -t 20 -u "${SHIPSIM[0]}" port
  # Its request log is read on, so that it never waits on a full pipe (from a copy of the descriptor, since
  # the descriptor of the co-process itself is not handed to a background job).
  exec {simout}<&"${SHIPSIM[0]}"
  cat <&"$simout" >/dev/null &
  ctl() { (cd / && timeout 120 wine "$dir/badgoractl-start.exe" "$@" >/dev/null 2>&1); }
  ctl config set SHIP Host 127.0.0.1
  ctl config set SHIP Port "$port"
  timeout 60 wine start /unix "$menu/Badgora.lnk" >/dev/null 2>&1
  for _ in $(seq 1 600); do
    if xwininfo -root -tree 2>/dev/null | grep -q "QUILLdoor"; then break; fi
    sleep 0.2
  done
  # The persons follow the window once the first SHIP answer is read.
  sleep 8
  /usr/bin/import -window root "$OUT"
'
echo "Bildschirmfoto: $OUT"
