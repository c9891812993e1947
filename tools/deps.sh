#!/bin/sh
# Installs the Debian packages that building needs (with "test", the ones
# the test suite needs too, the Windows build's included; with "win", the
# Windows build's alone), and only those that are missing. Runs
# apt-get as root, via sudo when not root.
set -eu

# building: compiler, CMake, SDL2 for kvshow's window, zlib for kvexport's
# images and kvshow's kitty images
packages="cmake make g++ pkg-config libsdl2-dev zlib1g-dev"
if [ "${1:-}" = "test" ]; then
    # GoogleTest; tmux for the terminal test; an X server, a key sender and a
    # screen grabber for the window test; clang for the fuzzers (its runtime
    # below); man page linting, Debian packaging and its checker; the
    # framework the shell completion runs in; strace for real read failures;
    # a PNG decoder and checker that are not ours for kvexport's images
    packages="$packages libgtest-dev tmux xvfb xdotool x11-apps clang"
    packages="$packages groff-base mandoc dpkg-dev file lintian bash-completion strace"
    packages="$packages netpbm pngcheck"
    # a sixel terminal and a sixel decoder; Python for the image decoders
    packages="$packages xterm libsixel-bin python3"
fi
if [ "${1:-}" = "test" ] || [ "${1:-}" = "win" ]; then
    # the Windows build: MinGW-w64's compilers, its pkg-config and zlib, Wine
    # to run what the build and the tests run, GoogleTest's sources for the
    # cross build, mandoc for the HTML pages; the host side of its window
    # and console tests needs Xlib, Xvfb, xdotool, xwd and tmux
    packages="$packages mingw-w64 mingw-w64-tools libz-mingw-w64-dev wine wine64 googletest mandoc"
    packages="$packages libx11-dev libgtest-dev xvfb xdotool x11-apps tmux"
fi

as_root=""
if [ "$(id -u)" != 0 ]; then
    as_root="sudo"
fi
updated=no

# install_missing PACKAGE...: apt-get install of those not installed yet
install_missing() {
    missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$updated" = no ]; then
        $as_root apt-get update
        updated=yes
    fi
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
}

install_missing $packages

if [ "${1:-}" = "test" ]; then
    # The fuzzers' sanitizer and libFuzzer runtime comes in a package named
    # after clang's major version: the one of the clang that is installed.
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    if [ -z "$clang_major" ]; then
        echo "deps.sh: cannot tell the version of the installed clang" >&2
        exit 1
    fi
    install_missing "libclang-rt-$clang_major-dev"
fi
