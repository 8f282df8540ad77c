#!/bin/bash
# Installs what is missing, builds, starts the SHIP server simulator with a demo program folder,
# checks the connection and starts Badgora on the display. Stopping the program stops the simulator.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
DEMO="${BADGORA_HOME:-$ROOT/demo}"
BIN="$BUILD_DIR/bin"

bash "$ROOT/scripts/install-deps.sh"
BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/build.sh" >/dev/null

mkdir -p "$DEMO/Data"
# Shipped templates and the placeholder photo; what the operator changed in the demo folder stays.
cp -rn "$ROOT/resources/reports_benutzer" "$DEMO/"
cp -n "$ROOT/resources/default.jpg" "$DEMO/Data/default.jpg"
cp -f "$BIN/Handbuch.pdf" "$DEMO/Handbuch.pdf"
SIM_OUT="$DEMO/ship-sim.log"
"$BIN/ship-sim" --port 0 >"$SIM_OUT" 2>&1 &
SIM_PID=$!
trap 'kill $SIM_PID 2>/dev/null || true' EXIT

PORT=""
for _ in $(seq 1 100); do
  PORT="$(head -n 1 "$SIM_OUT" 2>/dev/null || true)"
  [[ "$PORT" =~ ^[0-9]+$ ]] && break
  PORT=""
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "Der SHIP-Simulator ist nicht gestartet:" >&2
  cat "$SIM_OUT" >&2
  exit 1
fi
echo "SHIP-Simulator läuft auf 127.0.0.1:$PORT (Protokoll: $SIM_OUT)"

# The demo folder talks to the simulator; other settings stay as the operator left them.
"$BIN/badgoractl" --home "$DEMO" config set SHIP Host 127.0.0.1
"$BIN/badgoractl" --home "$DEMO" config set SHIP Port "$PORT"

echo "Verbindungstest: badgoractl --home $DEMO ship-info"
"$BIN/badgoractl" --home "$DEMO" ship-info

if [ -z "$("$BIN/badgoractl" --home "$DEMO" config get REPORTE DEFAULT_REPORT_Auswertungen)" ]; then
  "$BIN/badgoractl" --home "$DEMO" config set REPORTE DEFAULT_REPORT_Auswertungen Ausweis.fr3
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  BADGORA_HOME="$DEMO" "$BIN/badgora" "$@"
else
  echo "Kein Bildschirm (DISPLAY ist nicht gesetzt): Ausweis der ersten Person als PDF."
  "$BIN/badgoractl" --home "$DEMO" users > "$DEMO/personen.tsv"
  FIRST="$(sed -n '2s/\t.*//p' "$DEMO/personen.tsv")"
  "$BIN/badgoractl" --home "$DEMO" report "$DEMO/reports_benutzer/Auswertungen/Ausweis.fr3" \
    --var "ID=$FIRST" --var "FotoPath=$DEMO/Data/default.jpg" --persons "$DEMO/personen.tsv" \
    --pdf "$DEMO/Ausweis-$FIRST.pdf" --png "$DEMO/Ausweis-$FIRST.png"
fi
