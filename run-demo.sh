#!/bin/sh
# Builds everything and shows the demo archive that the build generates:
# in a window where a display is available, else in this terminal. Any key
# shows the next tile, F10 saves it (into build/), Esc ends.
#
#   ./run-demo.sh [CMAKE-OPTION...]   the options go to the configure step
#
# KV_BUILD_DIR names another build directory than build/ (CI builds the demo
# in one of its own).
set -eu
cd "$(dirname "$0")"
build=${KV_BUILD_DIR:-build}
tools/deps.sh
cmake -S . -B "$build" "$@"
cmake --build "$build" -j"$(nproc)"
cd "$build"
exec bin/kvshow demo.grp
