#!/bin/sh
# Installs the Debian packages that building (and, with "test", testing)
# needs, and only those that are missing. Runs apt-get as root, via sudo
# when not root.
set -eu

packages="cmake make g++ pkg-config"
if [ "${1:-}" = "test" ]; then
    packages="$packages libgtest-dev"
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
