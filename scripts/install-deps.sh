#!/bin/bash
# Installs every Debian package that Badgora needs to build, run and test.
# Idempotent and quiet when everything is present; works as root and through sudo.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # the test command checks the format of changed lines (scripts/format-check.sh)
  clang-format
  # tests run in the locale of a German desk, de_DE.UTF-8 (generated below)
  locales
  qt6-base-dev qt6-base-dev-tools
  libpugixml-dev libzint-dev
  # run
  qt6-translations-l10n
  # DejaVu Sans stands in for the windows' Tahoma (not on Debian); the tool bar test measures with it
  fonts-dejavu-core
  # templates name Windows fonts: Liberation has the widths of Arial, Times New Roman and Courier New,
  # Carlito and Caladea those of Calibri and Cambria, so texts fit their boxes as designed
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  # Chinese, Japanese and Korean letters in templates (SimSun and the like): without a font that has
  # them they print as empty boxes
  fonts-wqy-microhei
  # database engines: Qt drivers, the ODBC manager and FreeTDS for SQL Server
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc tdsodbc
  # tests start throwaway PostgreSQL servers of their own; the packaged cluster stays unused
  postgresql
  # demo: look into the SQLite stand-in of the SALTO database
  sqlite3
  # printing: a private CUPS server with a PDF printer stands in for the card printer in tests and the demo;
  # poppler's pdftotext/pdfinfo read what it wrote
  cups printer-driver-cups-pdf poppler-utils
  # the Debian package (scripts/package.sh): CPack finds the programs with file and their libraries with dpkg-shlibdeps
  dpkg-dev file
  # secrets at rest: AES-256-GCM (OpenSSL) and the desktop's secret service (QtKeychain)
  libssl-dev qtkeychain-qt6-dev
  # SHIP over HTTPS: the tests make throwaway certificates with the openssl program
  openssl
  # a test runs the secret service path in a D-Bus session of its own with a GNOME keyring
  dbus gnome-keyring
)
# "install-deps.sh fuzz" adds what scripts/fuzz.sh needs: clang with libFuzzer and the sanitizer runtimes
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
    echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo available" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# tdsodbc registers FreeTDS with the ODBC manager only when its debconf question was answered yes
# (the default); a preseeded no would leave "DRIVER={FreeTDS}" unknown.
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  echo "install-deps: registering the FreeTDS ODBC driver"
  $SUDO odbcinst -i -d -f /usr/share/tdsodbc/odbcinst.ini >/dev/null
fi

# The tests run in de_DE.UTF-8 (cmake/BadgoraTest.cmake); Debian ships the locale's sources but generates
# only the ones named in /etc/locale.gen.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
    echo "install-deps: the locale de_DE.UTF-8 is missing and neither root nor sudo available" >&2
    exit 1
  fi
  echo "install-deps: generating the locale de_DE.UTF-8"
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
