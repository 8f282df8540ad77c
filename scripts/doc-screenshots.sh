#!/bin/bash
# Pictures of the program's windows for the documentation: builds the tools, prepares the demo program
# folder when it is missing, starts the SHIP simulator, takes the pictures without a display (offscreen)
# and writes them into docs/screenshots. The demo folder keeps its data; the tool works on a copy.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
DEMO="${BADGORA_HOME:-$ROOT/demo}"
BIN="$BUILD_DIR/bin"
OUT="${SCREENSHOT_DIR:-$ROOT/docs/screenshots}"

[ -f "$BUILD_DIR/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target doc-screenshots badgoractl ship-sim >/dev/null

if [ ! -f "$DEMO/CONFIG.INI" ]; then
  echo "Der Demo-Ordner $DEMO fehlt: scripts/run.sh richtet ihn ein (Vorführung ohne Fenster)."
  env -u DISPLAY -u WAYLAND_DISPLAY BADGORA_HOME="$DEMO" BUILD_DIR="$BUILD_DIR" BADGORA_DEMO_USERS=300 \
    bash "$ROOT/scripts/run.sh"
fi
USERS="$(cat "$DEMO/Data/salto.users" 2>/dev/null || echo 300)"

WORK="$(mktemp -d)"
SIM_PID=""
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

# The simulator holds the same persons as the demo's SALTO database.
source "$ROOT/scripts/ship-sim-start.sh"
start_ship_sim "$WORK/ship-sim.log" "$USERS"
"$BIN/badgoractl" --home "$DEMO" config set SHIP Host 127.0.0.1 >/dev/null
"$BIN/badgoractl" --home "$DEMO" config set SHIP Port "$PORT" >/dev/null

mkdir -p "$WORK/png"
QT_QPA_PLATFORM=offscreen BADGORA_HOME="$DEMO" "$BIN/doc-screenshots" --out "$WORK/png"

# Small files: pngcrush or optipng when installed, else ImageMagick with a palette of 256 colours.
mkdir -p "$OUT"
for png in "$WORK/png"/*.png; do
  name="$(basename "$png")"
  if command -v pngcrush >/dev/null; then
    pngcrush -q "$png" "$OUT/$name"
  elif command -v optipng >/dev/null; then
    optipng -quiet -o2 -out "$OUT/$name" "$png"
  elif command -v convert >/dev/null; then
    convert "$png" -strip -dither None -colors 256 "PNG8:$OUT/$name"
  else
    cp "$png" "$OUT/$name"
  fi
  echo "$OUT/$name ($(( $(stat -c %s "$OUT/$name") / 1024 )) KB)"
done
