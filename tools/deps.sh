#!/bin/sh
# Installs the Debian packages that building needs (and, with "test", the
# ones the test suite needs too), and only those that are missing. Runs
# apt-get as root, via sudo when not root.
set -eu

# building: compiler, CMake, SDL2 for kvshow's window, zlib for kvexport's images
packages="cmake make g++ pkg-config libsdl2-dev zlib1g-dev"
if [ "${1:-}" = "test" ]; then
    # GoogleTest; tmux for the terminal test; an X server, a key sender and a
    # screen grabber for the window test; clang and its runtime for the
    # fuzzers; man page linting and Debian packaging; a PNG decoder and checker
    # that are not ours for kvexport's images
    packages="$packages libgtest-dev tmux xvfb xdotool x11-apps clang libclang-rt-14-dev"
    packages="$packages groff-base mandoc dpkg-dev file netpbm pngcheck"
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
