#!/bin/sh
# Lints manual pages with both formatters users meet: groff (what man(1)
# runs on Debian) with all warnings, and mandoc's lint mode. A page passes
# only when neither says anything at all.
#
# usage: man_lint.sh PAGE-OR-DIRECTORY...   (a directory means its *.1 pages)
# Exit status: 0 all clean, 1 a page has findings, 77 a linter is missing.
set -eu

for tool in groff mandoc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "man_lint: $tool is not installed (tools/deps.sh test installs it)"
        exit 77
    fi
done

pages=""
for arg in "$@"; do
    if [ -d "$arg" ]; then
        for page in "$arg"/*.1; do
            [ -f "$page" ] && pages="$pages $page"
        done
    else
        pages="$pages $arg"
    fi
done
if [ -z "$pages" ]; then
    echo "man_lint: no pages found in: $*"
    exit 1
fi

failed=0
for page in $pages; do
    findings=$(groff -man -ww -z "$page" 2>&1) || findings="$findings (groff failed)"
    lint=$(mandoc -T lint "$page" 2>&1) || lint="$lint (mandoc failed)"
    if [ -n "$findings$lint" ]; then
        echo "FAIL $page"
        [ -n "$findings" ] && echo "$findings"
        [ -n "$lint" ] && echo "$lint"
        failed=1
    else
        echo "ok   $page"
    fi
done
exit $failed
