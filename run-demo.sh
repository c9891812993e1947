#!/bin/sh
# Builds everything and shows the demo archive that the build generates:
# in a window where a display is available, else in this terminal. Any key
# shows the next tile, F10 saves it (into build/), Esc ends.
set -eu
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)"
cd build
exec bin/kvshow demo.grp
