#!/bin/sh
# Installs the Debian packages that building needs (with "test", the ones
# the test suite needs too, the Windows build's included; with "win", the
# Windows build's alone), and only those that are missing. Runs
# apt-get as root, via sudo when not root.
set -eu

# building: compiler, CMake, SDL2 for kvshow's window
packages="cmake make g++ pkg-config libsdl2-dev"
if [ "${1:-}" = "test" ]; then
    # GoogleTest; tmux for the terminal test; an X server, a key sender and a
    # screen grabber for the window test; clang and its runtime for the
    # fuzzers; man page linting and Debian packaging
    packages="$packages libgtest-dev tmux xvfb xdotool x11-apps clang libclang-rt-14-dev"
    packages="$packages groff-base mandoc dpkg-dev file"
fi
if [ "${1:-}" = "test" ] || [ "${1:-}" = "win" ]; then
    # the Windows build: MinGW-w64's compilers, its pkg-config and zlib, Wine
    # to run what the build and the tests run, GoogleTest's sources for the
    # cross build, mandoc for the HTML pages; the host side of its window
    # and console tests needs Xlib, Xvfb, xdotool, xwd and tmux
    packages="$packages mingw-w64 mingw-w64-tools libz-mingw-w64-dev wine wine64 googletest mandoc"
    packages="$packages libx11-dev libgtest-dev xvfb xdotool x11-apps tmux"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

as_root=""
if [ "$(id -u)" != 0 ]; then
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
