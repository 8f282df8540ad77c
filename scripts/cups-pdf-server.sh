#!/bin/sh
# A private CUPS server with one cups-pdf queue, for the printing tests and the demo.
#
#   scripts/cups-pdf-server.sh start DIR PRINTER   starts cupsd on DIR/cups.sock, adds PRINTER, prints the socket
#   scripts/cups-pdf-server.sh stop DIR            ends that cupsd and removes the queue's cups-pdf settings
#
# Clients reach the server with CUPS_SERVER=DIR/cups.sock; printed jobs arrive as PDF files in DIR/out.
# The server listens on no network port and leaves the system's own CUPS alone, except for one file:
# the cups-pdf backend reads its settings only from /etc/cups/cups-pdf-<queue>.conf, and it runs as root,
# so the script needs root.
set -eu

usage() {
    echo "Aufruf: $0 start ORDNER DRUCKER | stop ORDNER" >&2
    exit 1
}

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$0: braucht root-Rechte (das cups-pdf-Backend läuft als root)" >&2
        exit 2
    fi
}

# The backend names its settings file after the device URI's path, which lpadmin gets in lower case.
queue_conf() {
    echo "/etc/cups/cups-pdf-$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]').conf"
}

start() {
    dir=$1
    printer=$2
    require_root
    for tool in cupsd lpadmin lpstat; do
        if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
            echo "$0: $tool fehlt (Pakete cups und printer-driver-cups-pdf)" >&2
            exit 3
        fi
    done
    ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    if [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
        echo "$0: cups-pdf fehlt (Paket printer-driver-cups-pdf)" >&2
        exit 3
    fi
    case $printer in
    *[!A-Za-z0-9_-]* | '') echo "$0: ungültiger Druckername \"$printer\"" >&2; exit 1 ;;
    esac

    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ -f "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        echo "$0: in $dir läuft bereits ein cupsd" >&2
        exit 1
    fi
    # cupsd hands spool files to filters running as lp, which must pass through every folder above them.
    chmod 755 "$dir"
    mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/pdf-spool" "$dir/ppd"
    chown lp:lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state"
    chmod 1777 "$dir/out"

    cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
Sandboxing relaxed
FileDevice yes
EOF
    # No authentication anywhere: only processes that can open the socket in DIR reach the server.
    cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
DefaultPolicy open
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy open>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF

    conf=$(queue_conf "$printer")
    cat >"$conf" <<EOF
# Written by Badgora's scripts/cups-pdf-server.sh for the server in $dir; removed by its stop.
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Grp root
Label 0
EOF
    printf '%s\n' "$printer" >"$dir/printer"

    # Detached from the caller's output, so a caller that waits for this script's output does not wait for cupsd.
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"

    sock=$dir/cups.sock
    tries=0
    # lpstat -r exits with 0 either way; only its text tells a running scheduler.
    until [ -S "$sock" ] && LC_ALL=C lpstat -h "$sock" -r 2>/dev/null | grep -q "is running"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
            echo "$0: cupsd antwortet nicht; $dir/log/error_log:" >&2
            tail -n 20 "$dir/log/error_log" >&2 2>/dev/null || true
            stop "$dir"
            exit 1
        fi
        sleep 0.1
    done

    # lpadmin warns that PPD drivers are deprecated; its output is shown only when it fails. pdftocairo turns
    # the application's PDF into PostScript with its fonts intact, so the text of the PDF in out/ can be
    # extracted; ghostscript, the default, leaves bitmap glyphs without text.
    if ! lpadmin -h "$sock" -p "$printer" -E -v "cups-pdf:/$(printf '%s' "$printer" | tr '[:upper:]' '[:lower:]')" \
        -P "$ppd" -o pdftops-renderer-default=pdftocairo >"$dir/log/lpadmin.out" 2>&1; then
        echo "$0: Drucker $printer nicht anlegbar:" >&2
        cat "$dir/log/lpadmin.out" >&2
        stop "$dir"
        exit 1
    fi
    echo "$sock"
}

stop() {
    dir=$1
    [ -d "$dir" ] || return 0
    dir=$(cd "$dir" && pwd)
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid"
            tries=0
            while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
                tries=$((tries + 1))
                sleep 0.1
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$dir/cupsd.pid"
    fi
    if [ -f "$dir/printer" ]; then
        conf=$(queue_conf "$(cat "$dir/printer")")
        # Only the settings this server wrote: another server may own a queue of that name now.
        if [ -f "$conf" ] && grep -qF "server in $dir;" "$conf"; then
            rm -f "$conf"
        fi
        rm -f "$dir/printer"
    fi
}

[ $# -ge 1 ] || usage
case $1 in
start)
    [ $# -eq 3 ] || usage
    start "$2" "$3"
    ;;
stop)
    [ $# -eq 2 ] || usage
    require_root
    stop "$2"
    ;;
*) usage ;;
esac
