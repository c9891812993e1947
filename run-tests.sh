#!/bin/sh
# Builds and runs the whole test suite twice: in a normal build and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then the
# Windows build, under Wine. Compiler warnings are errors here; ctest fails
# when it finds no tests (GoogleTest missing), so the suite cannot pass by
# not being there.
set -eu
cd "$(dirname "$0")"
tools/deps.sh test
jobs=$(nproc)

cmake -S . -B build -DKV_TESTS=ON -DKV_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DKV_TESTS=ON -DKV_WERROR=ON -DKV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$jobs"

# libFuzzer targets, each for a bounded time, plus their corpus as regression inputs
if [ -x fuzz/run.sh ]; then
    KV_WERROR=ON fuzz/run.sh
fi

# The Windows build, cross-compiled with MinGW-w64, and its tests under Wine
cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake -DKV_TESTS=ON -DKV_WERROR=ON
cmake --build build-win -j"$jobs"
tools/wine-ctest.sh build-win --no-tests=error --output-on-failure -j"$jobs"
