#!/bin/bash
# Tries the report engine on a folder of templates written by others: for every .fr3 in DIR, the design view
# (every printable page once, as the designer shows it) and a resave through the template model, compared
# element by element and attribute by attribute with the original. One line per file:
#   file  pages  errors  lost/changed/added  (first error or difference)
# Exit code 1 when any file failed or lost or changed something.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
CTL="${BADGORACTL:-$BUILD_DIR/bin/badgoractl}"

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "Aufruf: $0 ORDNER  (alle .fr3 darin: Entwurfsansicht und unverändert wieder speichern)" >&2
    exit 2
fi
[ -x "$CTL" ] || { echo "badgoractl fehlt: $CTL (erst scripts/build.sh)" >&2; exit 2; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"

# The design view when this badgoractl has it, else the plain report run.
DESIGN=(--design-view)
"$CTL" --help 2>/dev/null | grep -q -- '--design-view' || DESIGN=()

pdf_pages() {
    # Each page object of a PDF names its type "/Page" at the end of a line; the page tree says "/Pages".
    grep -ac '/Type */Page$' "$1" 2>/dev/null
}

failed=0
printf '%-44s %5s %6s %s\n' "Datei" "Seiten" "Fehler" "verloren/geändert/hinzugefügt"
shopt -s nullglob nocaseglob
for file in "$1"/*.fr3; do
    name="$(basename "$file")"
    pdf="$WORK/out.pdf"
    rm -f "$pdf"
    "$CTL" --home "$HOME_DIR" report "$file" "${DESIGN[@]}" --pdf "$pdf" >"$WORK/report.out" 2>"$WORK/report.err"
    # The design view counts its pages and the objects it drew as faulty ("Objektfehler: N" and one
    # indented line each); a report that stops gives one "Fehler:" line.
    errors="$(grep -c '^Fehler' "$WORK/report.err")"
    objects="$(sed -n 's/^Objektfehler: \([0-9]*\)$/\1/p' "$WORK/report.out")"
    errors=$((errors + ${objects:-0}))
    pages="$(sed -n 's/^Seiten: \([0-9]*\)$/\1/p' "$WORK/report.out")"
    [ -n "$pages" ] || { pages=0; [ -f "$pdf" ] && pages="$(pdf_pages "$pdf")"; }
    note="$(grep -m1 '^Fehler' "$WORK/report.err" | cut -c1-110)"
    [ -n "$note" ] || note="$(grep -m1 '^  ' "$WORK/report.out" | sed 's/^ *//' | cut -c1-110)"

    resaved="$WORK/resaved.fr3"
    rm -f "$resaved"
    if "$CTL" template resave "$file" "$resaved" >/dev/null 2>"$WORK/resave.err"; then
        "$CTL" template compare "$file" "$resaved" >"$WORK/compare.out" 2>&1
        counts="$(sed -n 's/^Unterschiede: verloren \([0-9]*\), geändert \([0-9]*\), hinzugefügt \([0-9]*\)$/\1\/\2\/\3/p' "$WORK/compare.out")"
        [ -n "$counts" ] || counts="?"
        [ "$counts" = "0/0/0" ] || { failed=1; [ -n "$note" ] || note="$(head -1 "$WORK/compare.out" | cut -c1-110)"; }
    else
        counts="-"
        failed=1
        errors=$((errors + 1))
        note="$(head -1 "$WORK/resave.err" | cut -c1-110)"
    fi
    [ "$errors" -eq 0 ] || failed=1
    printf '%-44s %5s %6s %-9s %s\n' "$name" "$pages" "$errors" "$counts" "$note"
done
exit $failed
