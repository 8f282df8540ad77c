#!/bin/bash
# Checks the lines of *.cpp and *.h changed since the commit named in .clang-format-base against
# .clang-format, and fails with a list of the places that are not formatted. Older lines are not looked
# at, so the tree becomes formatted as it is worked on. Compared is the working tree (new files that git
# does not know yet included); moved files count only with the lines changed in them.
#   scripts/format-check.sh          check (the test command runs it as the ctest test format_check)
#   scripts/format-check.sh --fix    format those lines in place
# Exit 0: formatted, 1: places to format or the check could not run, 77: not a git checkout (skipped).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

FIX=0
[ "${1:-}" = "--fix" ] && FIX=1

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format-check: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -e "$ROOT/.git" ]; then
  echo "format-check: $ROOT is no git checkout, so there are no changed lines to check"
  exit 77
fi
if ! problem="$(git rev-parse --is-inside-work-tree 2>&1 >/dev/null)"; then
  echo "format-check: git cannot read this checkout: $problem" >&2
  exit 1
fi
BASE="$(tr -d '[:space:]' <.clang-format-base)"
if ! git cat-file -e "$BASE^{commit}" 2>/dev/null; then
  echo "format-check: the base commit $BASE (.clang-format-base) is not in this clone; a shallow clone needs" \
    "'git fetch --unshallow'" >&2
  exit 1
fi

# "<file> <first>:<last>" for every changed range, from a diff without context lines.
RANGES="$(mktemp)"
trap 'rm -f "$RANGES"' EXIT
git diff -M -U0 --no-color --no-ext-diff --src-prefix=a/ --dst-prefix=b/ --diff-filter=AMR "$BASE" -- '*.cpp' '*.h' |
  awk '/^\+\+\+ b\// { file = substr($0, 7) }
       /^@@ / { split($3, range, ","); first = substr(range[1], 2); count = (2 in range) ? range[2] : 1
                if (count > 0) print file, first ":" (first + count - 1) }' >"$RANGES"
git ls-files --others --exclude-standard -- '*.cpp' '*.h' | awk '{ print $0, "1:1000000" }' >>"$RANGES"

if [ ! -s "$RANGES" ]; then
  echo "format-check: no changed lines in *.cpp or *.h since ${BASE:0:12}"
  exit 0
fi

failed=()
while read -r file; do
  lines=()
  while read -r _ range; do lines+=("--lines=$range"); done < <(awk -v f="$file" '$1 == f' "$RANGES")
  if [ "$FIX" -eq 1 ]; then
    clang-format -i "${lines[@]}" "$file"
  elif ! report="$(clang-format --dry-run --Werror --ferror-limit=0 "${lines[@]}" "$file" 2>&1)"; then
    failed+=("$file")
    # Each finding begins "file:line:column: error: ..."; listed is every line once.
    grep -E '^[^ ]+:[0-9]+:[0-9]+: ' <<<"$report" | sed -E 's/:[0-9]+: error: .*$//' | awk '!seen[$0]++ { print "  " $0 }' || true
  fi
done < <(awk '{ print $1 }' "$RANGES" | sort -u)

if [ "$FIX" -eq 1 ]; then
  echo "format-check: formatted the lines changed since ${BASE:0:12}"
  exit 0
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "format-check: ${#failed[@]} file(s) with changed lines that are not formatted as .clang-format asks" \
    "(places above); 'scripts/format-check.sh --fix' formats them"
  exit 1
fi
echo "format-check: the lines changed since ${BASE:0:12} are formatted"
