#!/bin/sh
# Builds everything and shows the demo archive that the build generates.
set -eu
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -DKV_TESTS=OFF
cmake --build build -j"$(nproc)"
cd build
bin/kvlist demo.grp
bin/kvpull demo.grp TILES000.ART
bin/tilelist TILES000.ART
