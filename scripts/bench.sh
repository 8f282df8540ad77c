#!/bin/bash
# Builds in release mode, runs every benchmark and prints one table of the figures with their targets.
#   scripts/bench.sh [NAME...]     only the benchmarks whose executable name contains one of the NAMEs
# The benchmarks' own commentary goes to build-release/bench.log; the table also to build-release/bench.md.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BENCH_BUILD_DIR:-$ROOT/build-release}"

bash "$ROOT/scripts/install-deps.sh"
# The programs and the benchmarks; tests and fuzz targets are not timed here.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBADGORA_BUILD_TESTS=OFF -DBADGORA_BUILD_FUZZ=OFF >/dev/null
cmake --build "$BUILD_DIR" >/dev/null

LOG="$BUILD_DIR/bench.log"
TABLE="$BUILD_DIR/bench.md"
: >"$LOG"
LINES="$(mktemp)"
OUT="$(mktemp)"
trap 'rm -f "$LINES" "$OUT"' EXIT

wanted() {
  local name="$1" pattern
  shift
  [ $# -eq 0 ] && return 0
  for pattern in "$@"; do [[ "$name" == *"$pattern"* ]] && return 0; done
  return 1
}

shopt -s nullglob
for bench in "$BUILD_DIR"/bin/bench_*; do
  name="$(basename "$bench")"
  wanted "$name" "$@" || continue
  echo "== $name" | tee -a "$LOG" >&2
  status=0
  (cd "$BUILD_DIR/bin" && QT_QPA_PLATFORM=offscreen BADGORA_BIN="$BUILD_DIR/bin" "./$name") >"$OUT" 2>&1 || status=$?
  grep -a $'^BENCH\t' "$OUT" >>"$LINES" || true
  if [ "$status" -ne 0 ]; then
    printf 'BENCH\t%s\t-\t-\t-\tFAILED\n' "$name" >>"$LINES"
    echo "$name ist gescheitert (Exit $status, siehe $LOG)" >&2
  fi
  cat "$OUT" >>"$LOG"
done

{
  echo "| Figure | Median | Target | Ratio | |"
  echo "|---|---|---|---|---|"
  awk -F'\t' '{ printf "| %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6 }' "$LINES"
} | tee "$TABLE"
echo
echo "Maschine: $(nproc) Kerne, $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
if grep -q -P '\t(MISS|FAILED)$' "$LINES"; then exit 1; fi
