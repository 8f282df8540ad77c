#!/bin/bash
# Builds the fuzz targets with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS (default 60).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 ship_answer
# New interesting inputs collect in build-fuzz/corpus/<target>/; a crash, leak, hang or sanitizer
# report leaves its input in build-fuzz/artifacts/<target>/ and makes the script fail. Copy such an
# input to fuzz/regressions/<target>/ once it is mended: the test command replays that folder.
# Totals per target over all runs are kept in build-fuzz/fuzz-totals.tsv.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${1:-60}"
shift || true

bash "$ROOT/scripts/install-deps.sh" fuzz

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBADGORA_FUZZ=ON -DBADGORA_BUILD_TESTS=OFF -DBADGORA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" \
  -DCMAKE_SHARED_LINKER_FLAGS="$SAN" >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_all

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  TARGETS=()
  for exe in "$BUILD_DIR"/fuzz/fuzz_*; do
    [ -x "$exe" ] && TARGETS+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
TOTALS="$BUILD_DIR/fuzz-totals.tsv"
[ -f "$TOTALS" ] || printf 'target\tseconds\texecutions\tfindings\n' >"$TOTALS"

failed=0
printf '%-22s %8s %12s %9s %8s %s\n' target seconds executions "exec/s" corpus result
for name in "${TARGETS[@]}"; do
  exe="$BUILD_DIR/fuzz/fuzz_$name"
  [ -x "$exe" ] || { echo "no fuzz target $name" >&2; failed=1; continue; }
  corpus="$BUILD_DIR/corpus/$name"
  artifacts="$BUILD_DIR/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$ROOT/fuzz/corpus/$name" ] && seeds+=("$ROOT/fuzz/corpus/$name")
  [ -d "$ROOT/fuzz/regressions/$name" ] && seeds+=("$ROOT/fuzz/regressions/$name")
  dict=()
  [ -f "$ROOT/fuzz/dict/$name.dict" ] && dict=(-dict="$ROOT/fuzz/dict/$name.dict")
  log="$BUILD_DIR/fuzz-$name.log"
  before=$(find "$artifacts" -type f | wc -l)
  set +e
  "$exe" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  execs=${execs:-0}
  after=$(find "$artifacts" -type f | wc -l)
  findings=$((after - before))
  result=clean
  if [ $rc -ne 0 ] || [ $findings -gt 0 ]; then
    result="FAILED (see $log)"
    failed=1
  fi
  size=$(find "$corpus" -type f | wc -l)
  printf '%-22s %8s %12s %9s %8s %s\n' "$name" "$SECONDS_PER_TARGET" "$execs" \
    "$((execs / (SECONDS_PER_TARGET > 0 ? SECONDS_PER_TARGET : 1)))" "$size" "$result"
  printf '%s\t%s\t%s\t%s\n' "$name" "$SECONDS_PER_TARGET" "$execs" "$findings" >>"$TOTALS"
done

echo
echo "Totals over all runs ($TOTALS):"
awk -F'\t' 'NR > 1 { s[$1] += $2; e[$1] += $3; f[$1] += $4 }
  END { for (t in s) printf "  %-22s %7.2f h %14d executions %3d findings\n", t, s[t] / 3600, e[t], f[t] }' "$TOTALS" | sort
exit $failed
