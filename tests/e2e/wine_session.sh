#!/bin/sh
# start: starts one persistent wine server for the whole suite, so that each
# case does not pay for a cold start, and stops wine's crash debugger from
# printing on standard output. stop: ends it.
# WINEPREFIX comes from the caller. Wine's services keep whatever descriptors
# they inherit, so they get a log file instead of the test runner's pipes.
set -u
log="$WINEPREFIX.log"
case "$1" in
start)
    mkdir -p "$WINEPREFIX"
    if ! { wineserver -p && wine wineboot &&
           wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
         } </dev/null >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
    ;;
stop)
    wineserver -k </dev/null >>"$log" 2>&1 || true
    ;;
esac
