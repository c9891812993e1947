#!/bin/sh
# The Windows package as a user gets it: the ZIP that CPack makes from this
# Windows build tree, unpacked into a scratch directory, must hold one
# folder with every program's .exe (needing no DLL but Windows' own), the
# README, the licence when the project has one, and every manual page as
# HTML, and nothing else.
#
# usage: zip_test.sh BUILD-DIR CPACK VERSION PROGRAM...
# Exit status: 0 pass, 1 fail, 77 a tool is missing (skipped).
set -eu

build=$1
cpack=$2
version=$3
shift 3
programs=$*
source=$(cd "$(dirname "$0")/.." && pwd)
objdump=x86_64-w64-mingw32-objdump

for tool in "$cpack" "$objdump"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "zip_test: $tool is not installed (tools/deps.sh test installs it)"
        exit 77
    fi
done

scratch=$(mktemp -d "$build/zip-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    fail "cpack could not build the package"
fi
name=korvane-tools-$version-win64
zip=$scratch/out/$name.zip
[ -f "$zip" ] || fail "no $name.zip: $(ls "$scratch/out")"
echo "package: $name.zip"

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip") || fail "the ZIP does not unpack"
want="README.md"
[ -f "$source/LICENSE" ] && want="$want LICENSE"
for p in $programs; do
    want="$want $p.exe manual/$p.html"
done
expected=$(for f in $want; do echo "$name/$f"; done | sort)
found=$(cd "$scratch/unpacked" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || fail "the ZIP holds
$found
and not
$expected"

for p in $programs; do
    exe=$scratch/unpacked/$name/$p.exe
    # no MinGW run-time DLL: the C library and Windows' own DLLs only
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
    for dll in $dlls; do
        case "$dll" in
        kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll) ;;
        *) fail "$p.exe needs $dll" ;;
        esac
    done
    grep -q "<title>$(echo "$p" | tr 'a-z' 'A-Z')(1)</title>" "$scratch/unpacked/$name/manual/$p.html" ||
        fail "manual/$p.html is not $p's page"
done
cmp -s "$scratch/unpacked/$name/README.md" "$source/README.md" || fail "README.md differs"
echo "package_zip: $(echo "$want" | wc -w) files as expected"
