#!/bin/bash
# Runs the Windows build (scripts/windows-build.sh) under Wine: every test program of the build that needs
# no PostgreSQL, CUPS or desktop session, then badgoractl.exe end to end against the Linux SHIP simulator
# with the Windows encoder stand-in, and a card printed through Wine's spooler into a private CUPS queue
# (as root). Prints a summary as ctest does and exits non-zero when anything failed.
#   scripts/windows-test.sh [-R REGEX] [--no-tests] [--no-e2e]
#   BUILD_DIR        the Windows build (default build-windows/ in the source folder); only read
#   LINUX_BUILD_DIR  the Linux build whose bin/ship-sim serves SHIP (default build/)
#   BADGORA_WINDOWS_CACHE  where windows-build.sh keeps Qt (default ~/.cache/badgora-windows)
#   JOBS             tests run at once (default 4)
#   LOG_DIR          keeps each test's output there (default: a temporary folder, removed at the end)
#   GOLDEN=1         also runs tst_report_golden, which leaves its failure pictures in BUILD_DIR/tests/golden
#   KEEP_TMP=1       keeps the temporary folder (Wine prefix, program folder, cards) for a look afterwards
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(realpath -m "${BUILD_DIR:-$ROOT/build-windows}")"
LINUX_BUILD_DIR="$(realpath -m "${LINUX_BUILD_DIR:-$ROOT/build}")"
CACHE="${BADGORA_WINDOWS_CACHE:-$HOME/.cache/badgora-windows}"
JOBS="${JOBS:-4}"
FILTER=""
RUN_TESTS=1
RUN_E2E=1
while [ $# -gt 0 ]; do
  case "$1" in
    -R) FILTER="$2"; shift 2 ;;
    --no-tests) RUN_TESTS=0; shift ;;
    --no-e2e) RUN_E2E=0; shift ;;
    *) echo "usage: $0 [-R REGEX] [--no-tests] [--no-e2e]" >&2; exit 2 ;;
  esac
done
ENCODER_LOCK=/tmp/badgora-encoder-tool.lock
CUPS_LOCK=/tmp/badgora-cups.lock

# Tests of the Windows build that cannot run here, with the reason. Commands that are no Windows program
# (CMake scripts, shell scripts) are left out as well and listed with their program. What needs Linux (the
# CUPS and PostgreSQL servers, D-Bus, the installed Linux tree) the Windows build does not register at all.
declare -A SKIP=()
# Checks of the build that run on this machine, not under Wine (CMake scripts that read the Windows programs).
declare -A HOST=(
  [link_no_widgets]="reads the DLL imports with objdump"
)
# Leaves its failure pictures in the build folder (tests/golden), which is only read here.
[ "${GOLDEN:-0}" = 1 ] || SKIP[tst_report_golden]="writes into the build folder (tests/golden); GOLDEN=1 runs it"

source "$ROOT/scripts/debian-packages.sh"
install_missing wine wine64 jq openssl || { echo "wine could not be installed" >&2; exit 1; }

# The Windows form of a Unix path: Wine's drive Z: is the Unix root.
winpath() {
  local p
  p="$(realpath -m "$1")"
  printf 'Z:%s' "${p//\//\\}"
}

if [ ! -f "$BUILD_DIR/CTestTestfile.cmake" ]; then
  echo "no Windows build in $BUILD_DIR (scripts/windows-build.sh makes one)" >&2
  exit 1
fi

TMP="$(mktemp -d "${TMPDIR:-/tmp}/badgora-wine-test.XXXXXX")"
SIM_PID=""
CUPS_DIR=""
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
  [ -n "$CUPS_DIR" ] && sh "$ROOT/scripts/cups-pdf-server.sh" stop "$CUPS_DIR" >/dev/null 2>&1 && rm -rf "$CUPS_DIR"
  # Ends whatever Windows processes of this prefix are still running (a test's simulator, a stuck tool).
  [ -d "$TMP/prefix" ] && WINEPREFIX="$TMP/prefix" wineserver -k 2>/dev/null
  if [ "${KEEP_TMP:-0}" = 1 ]; then echo "kept: $TMP"; else rm -rf "$TMP"; fi
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

# A throwaway Wine prefix; no prompts for Mono or Gecko, no Wine diagnostics in the tests' output.
export WINEPREFIX="$TMP/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export QT_QPA_PLATFORM=offscreen LC_ALL=de_DE.UTF-8
# The store of protected settings is not chosen on Windows: it is always the system's data protection
# (DPAPI). BADGORA_SECRET_STORE only steers the Linux key store, so it is left unset here.
unset BADGORA_SECRET_STORE
wineboot -i >/dev/null 2>&1 || { echo "the Wine prefix could not be set up" >&2; exit 1; }
# One server for the whole run, so that each program does not start its own.
wineserver -p

# Where the DLLs are found: the deployed folder, else Qt's prefix; then the MinGW runtime.
DLL_DIRS=()
DEPLOYED=""
if [ -d "$BUILD_DIR/Badgora" ]; then
  DEPLOYED="$(dirname "$(find "$BUILD_DIR/Badgora" -maxdepth 2 -name Qt6Core.dll -print -quit)" 2>/dev/null)"
  [ "$DEPLOYED" = "." ] && DEPLOYED=""
fi
[ -n "$DEPLOYED" ] && DLL_DIRS+=("$DEPLOYED")
[ -f "$CACHE/prefix/bin/Qt6Core.dll" ] && DLL_DIRS+=("$CACHE/prefix/bin")
MINGW_GCC="$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix 2>/dev/null | sort -V | tail -n 1)"
[ -n "$MINGW_GCC" ] && DLL_DIRS+=("$MINGW_GCC")
[ -d /usr/x86_64-w64-mingw32/lib ] && DLL_DIRS+=(/usr/x86_64-w64-mingw32/lib)
WINEPATH=""
for d in "${DLL_DIRS[@]}"; do WINEPATH+="${WINEPATH:+;}$(winpath "$d")"; done
export WINEPATH
# Qt's plugins (the offscreen platform above all): beside the deployed DLLs, else in Qt's prefix.
for d in "$DEPLOYED" "$CACHE/prefix/plugins"; do
  if [ -n "$d" ] && [ -f "$d/platforms/qoffscreen.dll" ]; then
    QT_PLUGIN_PATH="$(winpath "$d")"
    export QT_PLUGIN_PATH
    break
  fi
done
[ -n "${QT_PLUGIN_PATH:-}" ] || echo "warning: no platforms/qoffscreen.dll found; programs with a GUI will not start" >&2
# Wine hands no QT_* variable of the Unix environment to Windows programs (they would name Linux Qt's
# folders), so Qt's settings go into the prefix's user environment instead.
wine_user_env() {
  wine reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null 2>&1 || { echo "cannot set $1 in the Wine prefix" >&2; exit 1; }
}
wine_user_env QT_QPA_PLATFORM "$QT_QPA_PLATFORM"
[ -n "${QT_PLUGIN_PATH:-}" ] && wine_user_env QT_PLUGIN_PATH "$QT_PLUGIN_PATH"
# The offscreen platform reads the fonts of one folder (Qt's lib/fonts, absent here); the Linux tests get
# the machine's fonts through fontconfig, so a folder of links to them stands in.
mkdir -p "$TMP/fonts"
find /usr/share/fonts -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) -exec ln -sf {} "$TMP/fonts/" \; 2>/dev/null
wine_user_env QT_QPA_FONTDIR "$(winpath "$TMP/fonts")"
# The TLS tests make their certificates with the openssl program, which Windows lacks; they copy the pairs
# of this folder instead (tests/support/TTestCertificate.cpp), one per name they ask for. RSA: Qt's Schannel
# backend serves with no EC key.
mkdir -p "$TMP/certs"
for c in server other sim salto; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$TMP/certs/$c.key" -out "$TMP/certs/$c.crt" 2>/dev/null ||
    { echo "openssl cannot make the test certificate $c" >&2; exit 1; }
done
export BADGORA_TEST_CERTS
BADGORA_TEST_CERTS="$(winpath "$TMP/certs")"
echo "Wine $(wine --version 2>/dev/null), prefix $WINEPREFIX"
echo "DLLs from: ${DLL_DIRS[*]}"

# The build is only read: its programs are started from a shadow folder of links, so what a program writes
# beside itself (its log, CONFIG.INI) lands in the throwaway folder, and Wine sees that folder as the
# program's own.
SHADOW="$TMP/tree"
shadow_of() {
  local rel="${1#"$BUILD_DIR"/}"
  if [ ! -d "$SHADOW/$rel" ]; then
    mkdir -p "$SHADOW/$rel"
    local f
    for f in "$1"/*; do [ -e "$f" ] && ln -s "$f" "$SHADOW/$rel/"; done
    # Qt finds its translations (Qt's German texts) and plugins in the deployed folder, as the deployed
    # programs do through their own qt.conf.
    if [ -n "$DEPLOYED" ] && [ ! -e "$SHADOW/$rel/qt.conf" ]; then
      printf '[Paths]\r\nPrefix = %s\r\nTranslations = translations\r\nPlugins = .\r\n' \
        "$(winpath "$DEPLOYED" | tr '\\' /)" >"$SHADOW/$rel/qt.conf"
    fi
  fi
  printf '%s' "$SHADOW/$rel"
}
BIN="$(shadow_of "$BUILD_DIR/bin")"

FAILED_ANY=0

# --- the test programs -----------------------------------------------------------------------------------
# The processes below PID, by their ids.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

run_one() { # index total name timeout locks command... -- env...
  local index="$1" total="$2" name="$3" timeout="$4" locks="$5"
  shift 5
  local exe="" args=() envs=() a seen_exe=0 in_env=0
  for a in "$@"; do
    if [ "$a" = "--" ] && [ $in_env = 0 ]; then in_env=1; continue; fi
    if [ $in_env = 1 ]; then
      case "$a" in
        BADGORA_BIN=*) envs+=("BADGORA_BIN=$(winpath "$BIN")") ;;
        BADGORA_SECRET_STORE=*) ;;
        QT_QPA_PLATFORM=offscreen) ;; # in the prefix's environment (above)
        QT_*) echo "warning: $name: $a does not reach the program under Wine" >&2 ;;
        *=/*) envs+=("${a%%=*}=$(winpath "${a#*=}")") ;;
        *) envs+=("$a") ;;
      esac
    elif [ $seen_exe = 0 ]; then
      # The emulator a cross build may name comes first; the Windows program is the first .exe.
      case "${a,,}" in *.exe) exe="$a"; seen_exe=1 ;; esac
    else
      case "$a" in /*) args+=("$(winpath "$a")") ;; *) args+=("$a") ;; esac
    fi
  done
  local scratch="$TMP/run/$name" log="$LOGS/$name.log"
  mkdir -p "$scratch"
  local runner=()
  if [ -n "${HOST[$name]:-}" ]; then
    # On this machine, with the command and environment as ctest has them.
    local split=0
    envs=()
    args=()
    for a in "$@"; do
      if [ "$a" = "--" ]; then split=1; elif [ $split = 1 ]; then envs+=("$a"); else runner+=("$a"); fi
    done
  else
    local shadow_exe
    shadow_exe="$(shadow_of "$(dirname "$exe")")/$(basename "$exe")"
    runner=(wine "$shadow_exe")
  fi
  # Qt Test writes nothing to a redirected standard output under Wine; its log goes to a file instead.
  local qtest=""
  if [ -n "$exe" ] && grep -q "Qt6Test.dll" "$exe"; then
    qtest="$scratch/qtest.txt"
    args+=(-o "$(winpath "$qtest"),txt")
  fi
  local lock=()
  # -o: the lock stays with flock, so a program the test leaves running does not hold it on.
  [[ ",$locks," == *,encoder_tool,* ]] && lock+=(flock -o "$ENCODER_LOCK")
  [[ ",$locks," == *,cups,* ]] && lock+=(flock -o "$CUPS_LOCK")
  local start=${EPOCHREALTIME/,/.} rc
  (cd "$scratch" && exec env "${envs[@]}" "${lock[@]}" timeout -k 10 "$timeout" "${runner[@]}" "${args[@]}") \
    >"$log" 2>&1 </dev/null &
  local pid=$! hung=0 finished_at=""
  # A Qt Test program that has written its last line but does not end is stopped 15 seconds later
  # (seen under Wine after all cases had run), instead of at its timeout.
  while kill -0 "$pid" 2>/dev/null; do
    if [ -n "$qtest" ] && [ -z "$finished_at" ] && grep -q '^\*\*\*\*\*\*\*\*\* Finished testing' "$qtest" 2>/dev/null; then
      finished_at=$SECONDS
    fi
    if [ -n "$finished_at" ] && [ $((SECONDS - finished_at)) -ge 15 ]; then
      hung=1
      # shellcheck disable=SC2046
      kill -TERM $(descendants "$pid") 2>/dev/null
      break
    fi
    sleep 0.5
  done
  wait "$pid"
  rc=$?
  [ -n "$qtest" ] && [ -f "$qtest" ] && tr -d '\r' <"$qtest" >>"$log"
  local seconds status
  seconds="$(LC_ALL=C awk -v a="$start" -v b="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.2f", b - a }')"
  if [ $hung = 1 ]; then
    status="***Not ended ($(grep -ao '^Totals: [0-9]* passed, [0-9]* failed' "$log" | cut -c9-))"
    rc=125
  elif [ $rc -eq 0 ]; then
    status="   Passed"
  elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    status="***Timeout"
  else
    status="***Failed (exit $rc)"
  fi
  printf '%3d/%d Test: %-36s %-24s %7s sec\n' "$index" "$total" "$name" "$status" "$seconds"
  printf '%s\t%s\n' "$name" "$rc" >"$RESULTS/$(printf '%04d' "$index")"
}

run_tests() {
  local json
  if ! json="$(ctest --test-dir "$BUILD_DIR" --show-only=json-v1 2>"$TMP/ctest.err")"; then
    cat "$TMP/ctest.err" >&2
    return 1
  fi
  # One line per test, its fields split by \x1e: name, timeout, resource locks, command and environment
  # (these two split by \x1f). Neither is white space, so an empty field stays a field.
  local lines
  mapfile -t lines < <(jq -r '.tests[] |
      ([.properties[]? | select(.name == "ENVIRONMENT") | .value[]]) as $env |
      ([.properties[]? | select(.name == "TIMEOUT") | .value][0] // 1500) as $timeout |
      ([.properties[]? | select(.name == "RESOURCE_LOCK") | .value[]] | join(",")) as $locks |
      [.name, ($timeout | tostring), $locks, ((.command // []) | join("\u001f")), ($env | join("\u001f"))] | join("\u001e")' \
    <<<"$json")
  local torun=() locked=() skipped=() line name cmd
  for line in "${lines[@]}"; do
    IFS=$'\x1e' read -r name _ _ cmd _ <<<"$line"
    [ -n "$FILTER" ] && ! [[ "$name" =~ $FILTER ]] && continue
    if [ -n "${SKIP[$name]:-}" ]; then
      skipped+=("$name: ${SKIP[$name]}")
    elif [ -n "${HOST[$name]:-}" ]; then
      torun+=("$line")
    elif ! [[ "${cmd,,}" == *.exe* ]]; then
      skipped+=("$name: not a Windows program (${cmd%%$'\x1f'*})")
    elif [[ "$line" == *$'\x1e'encoder_tool* || "$line" == *$'\x1e'cups* ]]; then
      locked+=("$line")
    else
      torun+=("$line")
    fi
  done
  # The tests that wait for a machine-wide lock come last, so that they hold up no free slot meanwhile.
  torun+=("${locked[@]}")
  echo
  echo "Skipped under Wine:"
  local s
  for s in "${skipped[@]}"; do echo "  $s"; done
  echo
  LOGS="${LOG_DIR:-$TMP/logs}"
  RESULTS="$TMP/results"
  mkdir -p "$LOGS" "$RESULTS"
  local total=${#torun[@]} index=0 timeout locks command env
  for line in "${torun[@]}"; do
    index=$((index + 1))
    IFS=$'\x1e' read -r name timeout locks command env <<<"$line"
    local parts=() envs=()
    IFS=$'\x1f' read -r -a parts <<<"$command"
    IFS=$'\x1f' read -r -a envs <<<"$env"
    # The shadow folders are made here, not in the jobs, which would race for them.
    local a
    for a in "${parts[@]}"; do
      case "${a,,}" in *.exe) shadow_of "$(dirname "$a")" >/dev/null; break ;; esac
    done
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
    run_one "$index" "$total" "$name" "$timeout" "$locks" "${parts[@]}" -- "${envs[@]}" &
  done
  wait
  local failed=() r rc
  for r in "$RESULTS"/*; do
    [ -e "$r" ] || continue
    IFS=$'\t' read -r name rc <"$r"
    [ "$rc" = 0 ] || failed+=("$name (exit $rc)")
  done
  local passed=$((total - ${#failed[@]})) percent=100
  [ "$total" -gt 0 ] && percent=$((passed * 100 / total))
  for r in "${failed[@]}"; do
    echo
    echo "---- ${r% (*}: its output without the passed cases, last 40 lines (all in $LOGS/${r% (*}.log) ----"
    grep -av '^PASS   : ' "$LOGS/${r% (*}.log" | tail -n 40
  done
  echo
  echo "$percent% tests passed, ${#failed[@]} tests failed out of $total"
  if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "The following tests FAILED:"
    for r in "${failed[@]}"; do echo "	$r"; done
    FAILED_ANY=1
  fi
  if [ ${#skipped[@]} -gt 0 ]; then
    echo
    echo "The following tests did not run:"
    for s in "${skipped[@]}"; do echo "	${s%%:*} (Skipped)"; done
  fi
  [ "$total" -gt 0 ] || { echo "no test program found in $BUILD_DIR" >&2; FAILED_ANY=1; }
}

# --- badgoractl.exe end to end -----------------------------------------------------------------------------
E2E_PASSED=0
E2E_FAILED=0
e2e_report() { # ok|fail step detail
  if [ "$1" = ok ]; then
    E2E_PASSED=$((E2E_PASSED + 1))
    printf '  %-44s ok\n' "$2"
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    printf '  %-44s FAILED: %s\n' "$2" "$3"
  fi
}
# ctl STEP EXPECTED-EXIT ARGS...: badgoractl.exe in the desk folder; its output in $OUT.
ctl() {
  local step="$1" expected="$2" rc
  shift 2
  OUT="$(cd "$DESK" && WINEDEBUG=${CTL_DEBUG:--all} timeout -k 10 120 wine "$BIN/badgoractl.exe" --home "$(winpath "$DESK")" "$@" 2>"$TMP/ctl.err" </dev/null)"
  rc=$?
  OUT="${OUT//$'\r'/}"
  if [ "$rc" != "$expected" ]; then
    e2e_report fail "$step" "exit $rc, expected $expected: $(tr -d '\r' <"$TMP/ctl.err" | head -c 600)$(head -c 400 <<<"$OUT")"
    return 1
  fi
  return 0
}
# expect STEP PATTERN: the last command's output matches the extended regular expression.
expect() {
  if grep -Eq -- "$2" <<<"$OUT"; then e2e_report ok "$1"; else e2e_report fail "$1" "output: $(head -c 400 <<<"$OUT")"; fi
}

run_e2e() {
  echo
  echo "End to end: badgoractl.exe against the Linux SHIP simulator"
  local sim="$LINUX_BUILD_DIR/bin/ship-sim"
  if [ ! -x "$sim" ] && [ -f "$LINUX_BUILD_DIR/build.ninja" ]; then
    cmake --build "$LINUX_BUILD_DIR" --target ship-sim >/dev/null || true
  fi
  if [ ! -x "$sim" ]; then
    e2e_report fail "SHIP simulator" "$sim is missing (BUILD_DIR=$LINUX_BUILD_DIR scripts/build.sh)"
    return
  fi
  local f
  for f in badgoractl.exe Badgora_CLI.exe; do
    [ -e "$BIN/$f" ] || { e2e_report fail "program $f" "not in $BUILD_DIR/bin"; return; }
  done
  DESK="$TMP/desk"
  local cards="$TMP/cards"
  mkdir -p "$DESK/encoder-state" "$cards"
  cp -r "$ROOT/resources/reports_benutzer" "$DESK/"
  # The card printer's encoder tool, in the program folder as the program expects it.
  cp "$BIN/Badgora_CLI.exe" "$DESK/"
  export BADGORA_ENCODER_SIM_STATE
  BADGORA_ENCODER_SIM_STATE="$(winpath "$DESK/encoder-state")"

  coproc SIM { exec "$sim" --port 0 --bind 127.0.0.1 --users 160 2>&1; }
  SIM_PID=$SIM_PID
  local port=""
  read -r -t 20 -u "${SIM[0]}" port || true
  if ! [[ "$port" =~ ^[0-9]+$ ]]; then
    e2e_report fail "SHIP simulator" "no port on its first line: $port"
    return
  fi
  # Its request log is read on, so that the simulator never waits on a full pipe (a copy of the
  # descriptor: the co-process's own is not handed to a background job).
  local simout
  exec {simout}<&"${SIM[0]}"
  cat <&"$simout" >"$TMP/ship-sim.log" &
  exec {simout}<&-
  e2e_report ok "SHIP simulator on 127.0.0.1:$port"

  ctl "config" 0 config set SHIP Host 127.0.0.1 &&
    ctl "config" 0 config set SHIP Port "$port" &&
    ctl "config" 0 config set Badgora EncoderActive 1 &&
    ctl "config" 0 config set Badgora Encoder "Virtueller Encoder 1" &&
    ctl "config" 0 config set Badgora Timeout 5 &&
    ctl "config" 0 config set Badgora TimerPrint 0 &&
    ctl "config" 0 config set Badgora Printer "Virtueller Kartendrucker 1" &&
    ctl "config" 0 config set REPORTE DEFAULT_REPORT_Auswertungen Ausweis.fr3 &&
    ctl "config set-key" 0 config set-key Badgora KeyA A0A1A2A3A4A5 &&
    ctl "config set-key" 0 config set-key Badgora KeyB B0B1B2B3B4B5 &&
    e2e_report ok "config set, config set-key"
  # Windows protects the keys with the system's data protection.
  if tr -d '\r' <"$DESK/CONFIG.INI" 2>/dev/null | grep -Eq '^KeyA=\*BGDPAPI1:[A-Za-z0-9+/=]+\*$'; then
    e2e_report ok "keys stored with DPAPI (BGDPAPI1)"
  else
    e2e_report fail "keys stored with DPAPI (BGDPAPI1)" "$(grep -a '^KeyA' "$DESK/CONFIG.INI" 2>/dev/null)"
  fi

  local reset
  reset="$(cd "$DESK" && timeout -k 10 60 wine "$DESK/Badgora_CLI.exe" sim-reset --cards 20 2>&1 </dev/null)"
  if [ $? -eq 0 ]; then e2e_report ok "Badgora_CLI.exe sim-reset"; else e2e_report fail "Badgora_CLI.exe sim-reset" "$reset"; fi

  ctl "ship-info" 0 ship-info && expect "ship-info" '^Erfolgreich: Ok\.$'
  ctl "users" 0 users && expect "users: names in UTF-8" $'^P000001\t\tJürgen\tSchmidt\t' &&
    { [ "$(grep -c $'^P0' <<<"$OUT")" = 160 ] && e2e_report ok "users: 160 persons" ||
      e2e_report fail "users: 160 persons" "$(grep -c $'^P0' <<<"$OUT") persons"; }
  ctl "encode P000020" 0 encode P000020 && expect "encode P000020" '^Erfolgreich: '
  ctl "key-status P000020" 0 key-status P000020 && expect "key-status P000020 (medium held)" $'^1\t'
  ctl "issue P000001 --pdf-dir" 0 issue P000001 --pdf-dir "$(winpath "$cards")" &&
    expect "issue P000001 --pdf-dir" $'^P000001\terledigt\t'
  if [ "$(head -c 5 "$cards/P000001.pdf" 2>/dev/null)" = "%PDF-" ]; then
    e2e_report ok "card P000001.pdf written"
    # The test programs cannot run the Linux pdftotext under Wine; the card's text is read here instead.
    if command -v pdftotext >/dev/null; then
      OUT="$(pdftotext "$cards/P000001.pdf" - 2>&1)"
      expect "card P000001.pdf shows Jürgen Schmidt" $'^Jürgen$' && expect "card P000001.pdf: its number" 'P000001'
    fi
  else
    e2e_report fail "card P000001.pdf written" "$(ls -la "$cards")"
  fi
  print_card
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=""

  # HTTPS: Qt's Schannel backend as the client, against the simulator on the Linux build's TLS (no TLS
  # server of the Windows build runs under Wine).
  "$sim" --port 0 --bind 127.0.0.1 --users 3 --https --cert "$TMP/certs/server.crt" --key "$TMP/certs/server.key" \
    --ship-key e2e-schluessel >"$TMP/ship-sim-https.log" 2>&1 &
  SIM_PID=$!
  port=""
  for _ in $(seq 80); do
    port="$(head -n 1 "$TMP/ship-sim-https.log")"
    [[ "$port" =~ ^[0-9]+$ ]] && break
    sleep 0.25
  done
  local fingerprint
  fingerprint="$(openssl x509 -in "$TMP/certs/server.crt" -noout -fingerprint -sha256 | cut -d= -f2)"
  ctl "config (HTTPS)" 0 config set SHIP Port "$port" &&
    ctl "config (HTTPS)" 0 config set SHIP Transport https &&
    ctl "config (HTTPS)" 0 config set SHIP CertCheck pinned &&
    ctl "config (HTTPS)" 0 config set SHIP CertFingerprint "$fingerprint" &&
    ctl "config (HTTPS)" 0 config set-key SHIP Key e2e-schluessel &&
    ctl "ship-info over HTTPS, pinned" 0 ship-info && expect "ship-info over HTTPS, pinned" '^Erfolgreich: Ok\.$'
  ctl "config (HTTPS)" 0 config set SHIP CertCheck system &&
    ctl "HTTPS, self-signed, system authorities" 1 ship-info && OUT="$(tr -d '\r' <"$TMP/ctl.err")" &&
    expect "HTTPS, self-signed, system authorities" 'nicht vertrauenswürdig'
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=""
}

# A card printed as on a desk: badgoractl.exe with the system's platform (not the tests' offscreen one), Qt's
# Windows print engine, Wine's spooler, and a private CUPS queue (scripts/cups-pdf-server.sh) whose jobs
# arrive as PDF files. Needs root, as the Linux printing tests do.
print_card() {
  # Outside the private temporary folder: CUPS runs its filters as its own user, which must reach the spool.
  CUPS_DIR="$(mktemp -d "${TMPDIR:-/tmp}/badgora-wine-cups.XXXXXX")"
  chmod 755 "$CUPS_DIR"
  if ! sh "$ROOT/scripts/cups-pdf-server.sh" start "$CUPS_DIR" Ausweisdrucker >"$TMP/cups.log" 2>&1; then
    e2e_report fail "print-card P000002 (Windows printing)" "no CUPS queue: $(tail -3 "$TMP/cups.log")"
    return
  fi
  wine reg delete 'HKCU\Environment' /v QT_QPA_PLATFORM /f >/dev/null 2>&1
  export CUPS_SERVER="$CUPS_DIR/cups.sock"
  ctl "config (printer)" 0 config set Badgora Printer Ausweisdrucker &&
    ctl "print-card P000002 (Windows printing)" 0 print-card P000002 &&
    expect "print-card P000002 (Windows printing)" '^Karte gedruckt: Ausweisdrucker$'
  local job=""
  for _ in $(seq 60); do
    job="$(find "$CUPS_DIR/out" -name '*.pdf' -size +0 2>/dev/null | head -n 1)"
    [ -n "$job" ] && break
    sleep 0.5
  done
  if [ -z "$job" ]; then
    e2e_report fail "printed card reaches the queue" "no job in $CUPS_DIR/out"
  elif ! command -v pdftotext >/dev/null; then
    [ "$(head -c 5 "$job")" = "%PDF-" ] && e2e_report ok "printed card reaches the queue" ||
      e2e_report fail "printed card reaches the queue" "not a PDF: $job"
  else
    OUT="$(pdftotext "$job" - 2>&1)"
    expect "printed card shows Dieter Schröder, P000002" $'^Schröder$' && expect "printed card: its number" 'P000002'
  fi
  unset CUPS_SERVER
  wine_user_env QT_QPA_PLATFORM "$QT_QPA_PLATFORM"
  sh "$ROOT/scripts/cups-pdf-server.sh" stop "$CUPS_DIR" >/dev/null 2>&1
  rm -rf "$CUPS_DIR"
  CUPS_DIR=""
}

[ "$RUN_TESTS" = 1 ] && run_tests
if [ "$RUN_E2E" = 1 ]; then
  # The encoder stand-in is stopped by name by other test runs on this machine; they wait for this one.
  # So are the private CUPS queues of the printing tests.
  exec {LOCK_FD}>"$ENCODER_LOCK" {CUPS_LOCK_FD}>"$CUPS_LOCK"
  flock "$LOCK_FD"
  flock "$CUPS_LOCK_FD"
  run_e2e
  flock -u "$CUPS_LOCK_FD"
  flock -u "$LOCK_FD"
  echo "End to end: $E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ] || FAILED_ANY=1
fi
exit "$FAILED_ANY"
