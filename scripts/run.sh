#!/bin/bash
# Installs what is missing, builds, prepares the demo program folder and starts the stand-ins: the SHIP
# server simulator with generated persons, the SALTO database stand-in (SQLite) for photos and search, the
# encoder tool stand-in and, as root, a private card printer queue that writes PDF files. Then starts
# Badgora on the display; without a display it runs the headless demo (three cards as PDF files).
# Stopping the program stops the simulator and the printer queue.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
DEMO="${BADGORA_HOME:-$ROOT/demo}"
BIN="$BUILD_DIR/bin"
USERS="${BADGORA_DEMO_USERS:-300}"

bash "$ROOT/scripts/install-deps.sh"
BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/build.sh" >/dev/null

ctl() { "$BIN/badgoractl" --home "$DEMO" "$@"; }

mkdir -p "$DEMO/Data"
FIRST_START=0
[ -f "$DEMO/CONFIG.INI" ] || FIRST_START=1
# Shipped templates and the placeholder photo; what the operator changed in the demo folder stays.
cp -rn "$ROOT/resources/reports_benutzer" "$DEMO/"
cp -n "$ROOT/resources/default.jpg" "$DEMO/Data/default.jpg"
cp -f "$BIN/Handbuch.pdf" "$DEMO/Handbuch.pdf"
[ -f "$BIN/Dokumentation.pdf" ] && cp -f "$BIN/Dokumentation.pdf" "$DEMO/Dokumentation.pdf"
# The card printer's encoder tool, as the program expects it in its folder.
cp -f "$BIN/Badgora_CLI.exe" "$DEMO/Badgora_CLI.exe"

# The SALTO database stand-in holds the same persons as the simulator, with photos for some of them.
if [ ! -f "$DEMO/Data/salto.db" ] || [ "$(cat "$DEMO/Data/salto.users" 2>/dev/null)" != "$USERS" ]; then
  rm -f "$DEMO/Data/salto.db"
  "$BIN/salto-db-seed" --sqlite "$DEMO/Data/salto.db" --users "$USERS" >/dev/null
  echo "$USERS" > "$DEMO/Data/salto.users"
fi

STOP=()
cleanup() {
  local i
  for ((i = ${#STOP[@]} - 1; i >= 0; i--)); do eval "${STOP[$i]}" || true; done
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

SIM_OUT="$DEMO/ship-sim.log"
source "$ROOT/scripts/ship-sim-start.sh"
start_ship_sim "$SIM_OUT" "$USERS"
STOP+=("kill $SIM_PID 2>/dev/null")
echo "SHIP-Simulator läuft auf 127.0.0.1:$PORT mit $USERS Personen (Protokoll: $SIM_OUT)"

# First start: the whole demo configuration. Later starts keep what the operator set in the settings
# dialog and only follow the simulator's new port and the card printer of this session.
ctl config set SHIP Host 127.0.0.1
ctl config set SHIP Port "$PORT"
if [ "$FIRST_START" = 1 ]; then
  ctl config set Badgora EncoderActive 1
  ctl config set Badgora Encoder "Virtueller Encoder 1"
  ctl config set-key Badgora KeyA A0A1A2A3A4A5
  ctl config set-key Badgora KeyB B0B1B2B3B4B5
  ctl config set Badgora Timeout 10
  ctl config set Badgora TimerPrint 2
  ctl config set DB UsingSaltoDB 1
  ctl config set DB PROVIDER SQLite
  ctl config set DB DATABASE salto.db
  ctl config set DB2 UsingSignaturePad 1
  ctl config set DB2 PROVIDER SQLite
  ctl config set DB2 DATABASE Quilldoor
  ctl config set REPORTE DEFAULT_REPORT_Auswertungen Ausweis.fr3
fi

# A fresh card stack in the encoder stand-in for every session, as the simulator's persons are fresh too.
export BADGORA_ENCODER_SIM_STATE="$DEMO/Data/encoder-sim"
# The copies of the SHIP answers stay with the demo, as an installed desk keeps them with its user.
export TEMP="${TEMP:-$DEMO/Temp}"
mkdir -p -m 700 "$TEMP"
mkdir -p "$BADGORA_ENCODER_SIM_STATE"
"$DEMO/Badgora_CLI.exe" sim-reset --cards 200 >/dev/null

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm (DISPLAY ist nicht gesetzt): Vorführung ohne Fenster mit badgoractl issue."
  # The stand-in's own card printer; the cards themselves go into a folder as PDF files.
  ctl config set Badgora Printer "Virtueller Kartendrucker 1"
  # Persons without a medium who are neither blocked nor past the end of their access.
  mapfile -t PERSONS < <(ctl users | awk -F'\t' -v today="$(date +%F)" \
    'NR > 1 && $2 == "" && $15 == "0" && ($11 == "" || $11 >= today) { print $1 }' | head -n 3)
  CARDS="$DEMO/Karten"
  ctl issue "${PERSONS[@]}" --replace never --pdf-dir "$CARDS"
  echo "Die Karten liegen in $CARDS:"
  for id in "${PERSONS[@]}"; do echo "  $CARDS/$id.pdf"; done
  exit 0
fi

# With a display the cards are printed. As root a private CUPS queue "Kartendrucker" writes each card
# as a PDF file, and the encoder stand-in knows that printer; otherwise the stand-in's own printer
# name is used, which the system does not know, so cards are encoded but not printed.
PRINTER="Virtueller Kartendrucker 1"
if [ "$(id -u)" -eq 0 ]; then
  cat > "$BADGORA_ENCODER_SIM_STATE/config.json" <<'JSON'
{
    "Printers": [
        { "Name": "Kartendrucker", "Encoder": "Virtueller Encoder 1" },
        { "Name": "Virtueller Kartendrucker 1", "Encoder": "Virtueller Encoder 1" }
    ],
    "ReadDelayMs": 300,
    "EncodeDelayMs": 800
}
JSON
  if CUPS_SOCKET="$(sh "$ROOT/scripts/cups-pdf-server.sh" start "$DEMO/cups" Kartendrucker)"; then
    STOP+=("sh '$ROOT/scripts/cups-pdf-server.sh' stop '$DEMO/cups' >/dev/null 2>&1")
    export CUPS_SERVER="$CUPS_SOCKET"
    PRINTER="Kartendrucker"
    echo "Kartendrucker: gedruckte Karten erscheinen als PDF in $DEMO/cups/out"
  fi
fi
[ "$PRINTER" = "Kartendrucker" ] || echo "Kein Kartendrucker (nur als root): Karten werden kodiert, aber nicht gedruckt."
ctl config set Badgora Printer "$PRINTER"

echo "Verbindungstest: $(ctl ship-info)"
BADGORA_HOME="$DEMO" "$BIN/badgora" "$@"
