#!/bin/sh
# Runs ctest in a Windows build tree under Wine:
#   tools/wine-ctest.sh BUILD-DIR [CTEST-ARGUMENTS...]
# Wine's server and its helper processes (services, explorer, ...) would
# otherwise start with the first test and hold ctest's pipes open: each test
# would then wait seconds for them, or ctest for ever. So the server is
# started first, to stay, with one warm-up run whose output goes nowhere,
# and it is stopped after ctest, whatever became of the run. The prefix is
# the build tree's own; no test sees a display but the one it starts itself.
set -eu
build=$(cd "$1" && pwd)
shift
setting() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
wine=$(setting KV_WINE)
wineserver=$(setting KV_WINESERVER)
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
    echo "wine-ctest: $build was configured without Wine" >&2
    exit 1
fi
WINEPREFIX="$build/wine"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
unset DISPLAY WAYLAND_DISPLAY

"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" "$build/bin/kvlist.exe" </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" "$@"
