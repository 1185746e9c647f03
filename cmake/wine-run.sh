#!/bin/sh
# Runs one Windows program of the cross build under wine, in the prefix WINEPREFIX names.
#
# The first program in a prefix waits seconds for wine's server and services to start, and the
# services keep the output pipes of the program that started them open for as long as they live:
# a caller reading the program's output to its end (a test listing at build time, ctest) would
# wait a minute for nothing. So when no server is up, one is started here apart from the caller's
# output, with the services, and kept for a minute after the last program ends.
set -eu
: "${WINEPREFIX:?the build's wine prefix}"
: "${BRELVANE_WINE:?wine's loader}"
: "${BRELVANE_WINESERVER:?wine's server}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# Nothing here needs Mono or Gecko, and wine would otherwise offer to fetch them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if "$BRELVANE_WINESERVER" -p60 </dev/null >/dev/null 2>&1; then
    "$BRELVANE_WINE" wineboot </dev/null >/dev/null 2>&1 || true
fi
exec "$BRELVANE_WINE" "$@"
