#!/bin/bash
# check-install.sh BUILD_DIR PREFIX
# Stages the installation of BUILD_DIR into a temporary folder (DESTDIR) and checks the tree, then
# runs the command-line tool through /usr/bin/badgoractl the way a user does: the launcher must give
# it a program folder of its own with the shipped files, and leave what the user changed alone.
set -euo pipefail
BUILD="$1"
PREFIX="$2"

STAGE="$(mktemp -d)"
trap 'rm -rf "$STAGE"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$STAGE/root" cmake --install "$BUILD" >/dev/null
ROOT="$STAGE/root"
APP="$ROOT$PREFIX"

for prog in badgora badgoractl ship-sim salto-db-seed Badgora_CLI.exe badgora-start; do
  [ -x "$APP/bin/$prog" ] || fail "$PREFIX/bin/$prog is missing or not executable"
done
# The print module that badgoractl opens for a card that goes to a printer lies beside it.
[ -s "$APP/bin/badgora-print.so" ] || fail "$PREFIX/bin/badgora-print.so is missing"
for file in Handbuch.pdf default.jpg reports_benutzer/Auswertungen/Ausweis.fr3 \
            /usr/share/icons/hicolor/scalable/apps/badgora.svg; do
  case "$file" in /*) path="$ROOT$file" ;; *) path="$APP/$file" ;; esac
  [ -s "$path" ] || fail "$file is missing or empty"
done
DESKTOP="$ROOT/usr/share/applications/badgora.desktop"
grep -qx "Exec=$PREFIX/bin/badgora-start" "$DESKTOP" || fail "badgora.desktop does not run the launcher"
grep -qx "Icon=badgora" "$DESKTOP" || fail "badgora.desktop names no icon"
[ -L "$ROOT/usr/bin/badgoractl" ] || fail "/usr/bin/badgoractl is not a link"
[ "$(readlink -f "$ROOT/usr/bin/badgoractl")" = "$(readlink -f "$APP/bin/badgora-start")" ] \
  || fail "/usr/bin/badgoractl does not lead to the launcher"

# Without BADGORA_HOME the program folder is the user's data folder + badgora.
USERHOME="$STAGE/xdg/badgora"
ctl() { env -u BADGORA_HOME HOME="$STAGE/home" XDG_DATA_HOME="$STAGE/xdg" "$ROOT/usr/bin/badgoractl" "$@"; }
ctl config set SHIP Host probe.example >/dev/null
[ "$(ctl config get SHIP Host)" = "probe.example" ] || fail "the setting did not come back"
grep -q "^Host=probe.example" "$USERHOME/CONFIG.INI" || fail "CONFIG.INI is not in $USERHOME"
if [ -e "$APP/CONFIG.INI" ] || [ -e "$APP/bin/CONFIG.INI" ]; then fail "CONFIG.INI was written into the installation"; fi
cmp -s "$APP/default.jpg" "$USERHOME/Data/default.jpg" || fail "Data/default.jpg was not copied"
cmp -s "$APP/reports_benutzer/Auswertungen/Ausweis.fr3" "$USERHOME/reports_benutzer/Auswertungen/Ausweis.fr3" \
  || fail "the report templates were not copied"
[ -d "$USERHOME/Temp" ] || fail "the launcher made no Temp folder"
[ "$(stat -c %a "$USERHOME/Temp")" = 700 ] || fail "the Temp folder is open to other users"
[ "$(readlink -f "$USERHOME/Handbuch.pdf")" = "$(readlink -f "$APP/Handbuch.pdf")" ] || fail "Handbuch.pdf is not linked"

# The first start set the shipped card template as the default and gave the stand-in its cards.
[ "$(ctl config get REPORTE DEFAULT_REPORT_Auswertungen)" = "Ausweis.fr3" ] \
  || fail "the first start did not set the shipped card template as the default"
HOPPER="$(grep -c '"ID"' "$USERHOME/Data/encoder-sim/state.json" || true)"
[ "$HOPPER" = 200 ] || fail "the encoder stand-in starts with $HOPPER cards, not 200"

# The encoder tool runs from the user's program folder and writes into its Data folder.
BADGORA_HOME="$USERHOME" "$USERHOME/Badgora_CLI.exe" listencoders >/dev/null
[ -s "$USERHOME/Data/encoders.dat" ] || fail "the encoder tool did not work in $USERHOME"
# A printer of the system, which the stand-in cannot know by name, feeds a card all the same.
BADGORA_HOME="$USERHOME" "$USERHOME/Badgora_CLI.exe" feed -p "Drucker des Systems" >/dev/null \
  || fail "the encoder stand-in does not take a printer of the system"
BADGORA_HOME="$USERHOME" "$USERHOME/Badgora_CLI.exe" getid -e "Virtueller Encoder 1" -t 5 >/dev/null \
  || fail "no card reached the encoder: $(cat "$USERHOME/Data/error.dat")"

# What the user changed stays; what the user removed comes back.
ctl config set REPORTE DEFAULT_REPORT_Auswertungen "" >/dev/null
[ -z "$(ctl config get REPORTE DEFAULT_REPORT_Auswertungen)" ] || fail "a later start set the default card template again"
echo "<!-- geändert -->" >> "$USERHOME/reports_benutzer/Auswertungen/Ausweis.fr3"
rm "$USERHOME/Data/default.jpg"
ctl config get SHIP Host >/dev/null
grep -q "geändert" "$USERHOME/reports_benutzer/Auswertungen/Ausweis.fr3" || fail "a changed template was overwritten"
[ -s "$USERHOME/Data/default.jpg" ] || fail "a removed default.jpg did not come back"

# A BADGORA_HOME set beforehand is used as it is.
OWN="$STAGE/own folder"
BADGORA_HOME="$OWN" HOME="$STAGE/home" "$ROOT/usr/bin/badgoractl" config set SHIP Port 7711 >/dev/null
grep -q "^Port=7711" "$OWN/CONFIG.INI" || fail "BADGORA_HOME set beforehand was not used"
[ -d "$OWN/reports_benutzer/Auswertungen" ] || fail "the templates were not copied into BADGORA_HOME"
grep -q "^Port=7711" "$USERHOME/CONFIG.INI" && fail "the setting landed in the default folder"

echo "installed tree and launcher: ok"
