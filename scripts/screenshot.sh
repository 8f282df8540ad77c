#!/bin/bash
# Runs the demo on a virtual X display and saves a picture of the screen once the main window shows its
# persons: scripts/screenshot.sh [OUT.png] (default demo/screenshot.png). For looking at the window by eye.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$ROOT/demo/screenshot.png}")"

SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then SUDO="sudo"; fi
missing=()
for pkg in xvfb xauth x11-utils imagemagick; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "screenshot: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export SCREENSHOT_OUT="$OUT" ROOT
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -euo pipefail
  "$ROOT/scripts/run.sh" >"$ROOT/demo-screenshot.log" 2>&1 &
  RUN=$!
  trap "kill $RUN 2>/dev/null || true; pkill -P $RUN 2>/dev/null || true" EXIT
  # The window title appears once the main window is shown; the load stamp follows the first load.
  for _ in $(seq 1 600); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Badgora"; then break; fi
    sleep 0.2
  done
  sleep 3
  /usr/bin/import -window root "$SCREENSHOT_OUT"
'
rm -f "$ROOT/demo-screenshot.log"
echo "Bildschirmfoto: $OUT"
