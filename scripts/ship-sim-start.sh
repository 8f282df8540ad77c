# Sourced by the demo scripts: start_ship_sim LOG USERS starts build/bin/ship-sim on a free loopback port
# with USERS generated persons, its output in LOG, and sets SIM_PID and PORT; it stops the script with the
# simulator's output when no port appears within ten seconds. Expects BIN to name the build's bin folder.
# The simulator answers as a SALTO server writes (UTF-8, names in their own script); SHIP_SIM_STYLE=classic
# brings back the old ISO-8859-1 answers.
start_ship_sim() {
  local log="$1" users="$2"
  "$BIN/ship-sim" --port 0 --users "$users" --style "${SHIP_SIM_STYLE:-real}" >"$log" 2>&1 &
  SIM_PID=$!
  PORT=""
  for _ in $(seq 1 100); do
    PORT="$(head -n 1 "$log" 2>/dev/null || true)"
    [[ "$PORT" =~ ^[0-9]+$ ]] && return 0
    PORT=""
    sleep 0.1
  done
  echo "Der SHIP-Simulator ist nicht gestartet:" >&2
  cat "$log" >&2
  exit 1
}
