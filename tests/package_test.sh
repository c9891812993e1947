#!/bin/sh
# The Debian package as a user gets it: built by CPack from this build tree,
# unpacked into a scratch root (never installed on the machine), and checked
# for its control fields, for holding exactly the five programs, their
# pages, the copyright file and the changelog, for programs that run, for
# pages that format without a word, and by lintian, Debian's own checker.
#
# usage: package_test.sh BUILD-DIR CPACK VERSION MAINTAINER
# Exit status: 0 pass, 1 fail, 77 a packaging tool is missing (skipped; with
# only lintian missing, after every other check has passed).
set -eu

build=$1
cpack=$2
version=$3
maintainer=$4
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
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is '$(field Maintainer)', not $maintainer"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)', not utils"
[ -n "$(field Priority)" ] || fail "no Priority"
# a one-line summary and a long description below it
summary=$(field Description | head -n 1)
long_lines=$(field Description | tail -n +2 | grep -c '[a-z]' || true)
[ -n "$summary" ] && [ "$long_lines" -ge 2 ] || fail "Description lacks a summary or a long part"
depends=$(field Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6' || fail "Depends does not name libc6"

# Exactly the programs, the compressed pages, the completion script with a
# link per program, and the two files Debian asks for, nothing else (no
# kvmake, no tests)
dpkg-deb -c "$deb" | awk '$1 ~ /^l/ { print $(NF - 2), "->", $NF; next }
                          $1 !~ /^d/ { print $NF }' | sort >"$scratch/files"
completions=./usr/share/bash-completion/completions
printf '%s\n' ./usr/bin/kvexport ./usr/bin/kvlist ./usr/bin/kvpull ./usr/bin/kvshow ./usr/bin/tilelist \
    $completions/korvane-tools "$completions/kvexport -> korvane-tools" \
    "$completions/kvlist -> korvane-tools" \
    "$completions/kvpull -> korvane-tools" "$completions/kvshow -> korvane-tools" \
    "$completions/tilelist -> korvane-tools" \
    ./usr/share/doc/korvane-tools/changelog.gz ./usr/share/doc/korvane-tools/copyright \
    ./usr/share/man/man1/kvexport.1.gz ./usr/share/man/man1/kvlist.1.gz \
    ./usr/share/man/man1/kvpull.1.gz \
    ./usr/share/man/man1/kvshow.1.gz ./usr/share/man/man1/tilelist.1.gz | sort >"$scratch/expected"
if ! cmp -s "$scratch/expected" "$scratch/files"; then
    diff "$scratch/expected" "$scratch/files" || true
    fail "the package holds other files than the programs, their pages, completion, copyright and changelog"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Depends comes from the binaries: a library they need must be there, and the
# binaries must not look for libraries in the build tree. kvshow loads SDL2
# itself when it opens a window: the package recommends it then.
if grep -aq "libSDL2-2.0.so.0" "$root/usr/bin/kvshow"; then
    field Recommends | grep -q 'libsdl2-2.0-0' || fail "kvshow opens windows with SDL2, but Recommends does not name it"
fi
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

# ... and with --version, this package's version
for program in kvlist kvpull tilelist kvshow kvexport; do
    line=$("$root/usr/bin/$program" --version </dev/null) || fail "installed $program --version failed"
    [ "$line" = "$program (Korvane tools) $version" ] ||
        fail "installed $program --version prints '$line'"
done
echo "ok   --version of every installed program"

# The installed pages, uncompressed, format without warnings
mkdir "$scratch/pages"
for program in kvlist kvpull tilelist kvshow kvexport; do
    gzip -dc "$root/usr/share/man/man1/$program.1.gz" >"$scratch/pages/$program.1" ||
        fail "$program.1.gz is not a gzip file"
done
sh "$here/man_lint.sh" "$scratch/pages" || fail "an installed page has lint findings"

# The licence's text and notice in the copyright file, this version on top of
# the changelog (lintian checks their form)
doc=$root/usr/share/doc/korvane-tools
grep -qx 'Copyright: 2026 the Korvane tools authors' "$doc/copyright" ||
    fail "copyright has no line 'Copyright: 2026 the Korvane tools authors'"
grep -q '^ Permission is hereby granted, free of charge' "$doc/copyright" ||
    fail "copyright does not hold the licence's text"
head=$(gzip -dc "$doc/changelog.gz" | head -n 1)
[ "$head" = "korvane-tools ($version) unstable; urgency=medium" ] ||
    fail "the changelog starts with '$head', not with version $version"

# No error and no warning from lintian (it exits 0 on warnings unless told)
if ! command -v lintian >/dev/null 2>&1; then
    echo "package_test: lintian is not installed (tools/deps.sh test installs it)"
    exit 77
fi
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || {
    cat "$scratch/lintian.log"
    fail "lintian finds errors or warnings in the package"
}
echo "ok   lintian: no error, no warning"

echo "package test passed"
