#!/bin/sh
# The Debian package as a user gets it: built by CPack from this build tree,
# unpacked into a scratch root (never installed on the machine), and checked
# for its control fields, for holding exactly the five programs and their
# pages, for programs that run, and for pages that format without a word.
#
# usage: package_test.sh BUILD-DIR CPACK VERSION
# Exit status: 0 pass, 1 fail, 77 a packaging tool is missing (skipped).
set -eu

build=$1
cpack=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

for tool in "$cpack" dpkg-deb dpkg-shlibdeps gzip readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "package_test: $tool is not installed (tools/deps.sh test installs it)"
        exit 77
    fi
done

scratch=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Built into the scratch directory, so the build tree keeps no package
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    fail "cpack could not build the package"
fi
set -- "$scratch"/out/korvane-tools_"$version"_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one korvane-tools_${version}_*.deb, found: $*"
deb=$1
echo "package: $(basename "$deb")"

# Control fields
field() {
    dpkg-deb -f "$deb" "$1"
}
dpkg-deb -I "$deb" >"$scratch/info" || fail "dpkg-deb -I cannot read the package"
[ "$(field Package)" = korvane-tools ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Maintainer)" = "Korvane tools developers <korvane-tools@localhost>" ] ||
    fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Section)" ] && [ -n "$(field Priority)" ] || fail "no Section or Priority"
# a one-line summary and a long description below it
summary=$(field Description | head -n 1)
long_lines=$(field Description | tail -n +2 | grep -c '[a-z]' || true)
[ -n "$summary" ] && [ "$long_lines" -ge 2 ] || fail "Description lacks a summary or a long part"
depends=$(field Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6' || fail "Depends does not name libc6"

# Exactly the programs and the compressed pages, nothing else (no kvmake, no tests)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$scratch/files"
printf '%s\n' ./usr/bin/kvexport ./usr/bin/kvlist ./usr/bin/kvpull ./usr/bin/kvshow ./usr/bin/tilelist \
    ./usr/share/man/man1/kvexport.1.gz ./usr/share/man/man1/kvlist.1.gz \
    ./usr/share/man/man1/kvpull.1.gz ./usr/share/man/man1/kvshow.1.gz \
    ./usr/share/man/man1/tilelist.1.gz >"$scratch/expected"
if ! cmp -s "$scratch/expected" "$scratch/files"; then
    diff "$scratch/expected" "$scratch/files" || true
    fail "the package holds other files than the five programs and their pages"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Depends comes from the binaries: a library they need must be there, and the
# binaries must not look for libraries in the build tree.
for program in kvlist kvpull tilelist kvshow kvexport; do
    dynamic=$(readelf -d "$root/usr/bin/$program")
    if echo "$dynamic" | grep -q 'NEEDED.*libSDL2'; then
        echo "$depends" | grep -q 'libsdl2' || fail "$program needs SDL2, but Depends does not name it"
    fi
    if echo "$dynamic" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$program still has a library path into the build tree"
    fi
done

# Each installed program run without arguments: its usage, status 1
check_usage() {
    program=$1
    expected=$2
    status=0
    (cd "$scratch" && "$root/usr/bin/$program" </dev/null >"$scratch/$program.out" 2>&1) ||
        status=$?
    printf '%b' "$expected" >"$scratch/$program.expected"
    if ! cmp -s "$scratch/$program.expected" "$scratch/$program.out" || [ "$status" -ne 1 ]; then
        echo "--- expected (status 1):"
        cat "$scratch/$program.expected"
        echo "--- got (status $status):"
        cat "$scratch/$program.out"
        fail "installed $program does not print its usage"
    fi
    echo "ok   $program: usage, status 1"
}
check_usage kvlist 'Korvane GRP file index lister v0.9 by Perrowin\nusage: kvlist Korvane-group-file-name\n'
check_usage kvpull '\nKorvane GRP data extractor v0.0 by Perrowin\nusage: kvpull Korvane-group-file-name data-item\n'
check_usage tilelist 'usage: tilelist ART-file\n'
check_usage kvshow '\nKorvane graphics viewer v0.9 by Perrowin\nusage: kvshow [switches] Korvane-GRP-file-name [switches]\n'
check_usage kvexport 'Korvane tile exporter v1.0\nusage: kvexport [-p<n>] [--sheet] GROUP-FILE [DIR]\n'

# The installed pages, uncompressed, format without warnings
mkdir "$scratch/pages"
for program in kvlist kvpull tilelist kvshow kvexport; do
    gzip -dc "$root/usr/share/man/man1/$program.1.gz" >"$scratch/pages/$program.1" ||
        fail "$program.1.gz is not a gzip file"
done
sh "$here/man_lint.sh" "$scratch/pages" || fail "an installed page has lint findings"

echo "package test passed"
