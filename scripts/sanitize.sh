#!/bin/bash
# Builds the programs and every test with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# into $BUILD_DIR (default: build-asan/ in the source folder) and runs the whole test suite there.
# Every sanitizer report (also from programs the tests start) lands in $BUILD_DIR/sanitizer-logs;
# the script prints a summary and exits non-zero on any report or failed test.
# Leaks are suppressed only inside system libraries (scripts/sanitize/lsan.supp), never in our code.
# CTEST_ARGS passes more options to ctest (e.g. CTEST_ARGS="-R tst_database" for a part of the suite).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-asan}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
JOBS="${JOBS:-$(nproc)}"

bash "$ROOT/scripts/install-deps.sh"

SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
started=$(date +%s)

# Unoptimised with line tables only: the quickest build on a small machine, stack traces with file:line.
# Everything but the benchmarks (scripts/bench.sh runs those in a release build).
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${SAN_OPT_FLAGS:--O0 -g1} -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" \
  -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" \
  -DBADGORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -- -j"$JOBS"
built=$(date +%s)

LOG_DIR="$BUILD_DIR/sanitizer-logs"
rm -rf "$LOG_DIR"
mkdir -p "$LOG_DIR"
SUPP="$ROOT/scripts/sanitize"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$LOG_DIR/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:suppressions=$SUPP/ubsan.supp:log_path=$LOG_DIR/ubsan"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"

set +e
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" ${CTEST_ARGS:-} 2>&1 | tee "$BUILD_DIR/sanitize-ctest.log"
ctest_rc=${PIPESTATUS[0]}
set -e
finished=$(date +%s)

mapfile -t REPORTS < <(find "$LOG_DIR" -type f -size +0 | sort)
echo
echo "================ sanitizer summary ================"
echo "build folder:   $BUILD_DIR ($BUILD_TYPE, $SAN_FLAGS)"
echo "build time:     $((built - started)) s, test time: $((finished - built)) s"
grep -E '^[0-9]+% tests passed' "$BUILD_DIR/sanitize-ctest.log" | sed 's/^/ctest:          /' || true
echo "sanitizer logs: ${#REPORTS[@]} report(s) in $LOG_DIR"
for report in "${REPORTS[@]}"; do
  echo "---- $report"
  grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$report" || head -n 5 "$report"
done
if [ ${#REPORTS[@]} -gt 0 ]; then
  echo "Full reports: cat $LOG_DIR/*"
fi
if [ "$ctest_rc" -ne 0 ] || [ ${#REPORTS[@]} -gt 0 ]; then
  echo "RESULT: FAILED (ctest exit $ctest_rc, ${#REPORTS[@]} sanitizer report(s))"
  exit 1
fi
echo "RESULT: clean"
