#!/bin/bash
# Bash completion: the function bash-completion would call, run in bash on
# command lines as typed, with what it offers compared exactly. The archive is
# small and written here, with names that are shell code, glob characters,
# blanks, quotes and a newline: each must be offered as the name it is, and
# none may run.
#
# usage: completion_test.sh COMPLETION-SCRIPT BIN-DIR
# Exit status: 0 pass, 1 fail, 77 bash-completion is missing (skipped).
set -u
export LC_ALL=C
script=$1
bin=$(cd "$2" && pwd) || exit 1
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
    echo "completion_test: bash-completion is not installed (tools/deps.sh test installs it)"
    exit 77
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$script"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch/home" || exit 1
export HOME=$scratch/home
failed=0

# A group archive: signature, count, then 16-byte entries of empty items.
le32() {
    local v=$1
    printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8 & 255)))"
    printf "\\x$(printf %02x $((v >> 16 & 255)))\\x$(printf %02x $((v >> 24 & 255)))"
}
field12() {
    printf '%s' "$1"
    head -c $((12 - ${#1})) /dev/zero
}
write_archive() {  # FILE NAME...
    local file=$1 name
    shift
    { field12 "CompleteTest"; le32 $#; for name in "$@"; do field12 "$name"; le32 0; done; } >"$file"
}

names=('README.TXT' 'palette.dat' 'TILES000.ART' 'Scenery.Art' '$(touch P1)' '`touch P2`'
       ';touch P3' 'a b.dat' "it's" 'star*.x' '-dash' 'co:lon' $'new\nline' 'ABCDEFGHIJKL')
write_archive demo.grp "${names[@]}" ''  # the last one has no name
write_archive 'my demo.grp' README.TXT
mkdir sub
write_archive sub/other.grp OTHER.DAT

quoted() {
    (($#)) && printf '%q ' "$@"
}

# offers WORD... -- EXPECTED...: completing the line WORD... (the last word
# being completed, the cursor at its end) offers exactly EXPECTED, in any order.
# offers_items: the same for item names, which come quoted for the command
# line: what the shell reads back from each (after the quote the word opened,
# which the shell closes) must be exactly an expected name.
offers_items() {
    readback=yes offers "$@"
}
offers() {
    local -a line=() expected=()
    while [[ $1 != -- ]]; do line+=("$1"); shift; done
    shift
    expected=("$@")
    local fn
    fn=$(complete -p "${line[0]##*/}" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    if [[ -z $fn ]]; then
        echo "FAIL: no completion function for ${line[0]}"
        failed=1
        return
    fi
    COMP_WORDS=("${line[@]}")
    COMP_CWORD=$((${#line[@]} - 1))
    COMP_LINE="${line[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$fn" "${line[0]}" "${line[COMP_CWORD]}" "${line[COMP_CWORD - 1]}" 2>"$scratch/stderr"
    if [[ ${readback-} ]]; then
        local q='' reply
        local -a read_back=()
        [[ ${line[COMP_CWORD]} == [\'\"]* ]] && q=${line[COMP_CWORD]:0:1}
        for reply in "${COMPREPLY[@]}"; do
            set --
            if ! eval "set -- $q$reply$q" 2>>"$scratch/stderr" || (($# != 1)); then
                echo "  '$reply' does not read back as one word" >>"$scratch/stderr"
            fi
            read_back+=("${1-}")
        done
        COMPREPLY=("${read_back[@]}")
    fi
    local got want
    got=$(printf '%s\0' "${COMPREPLY[@]}" | sort -z | od -c)
    want=$(printf '%s\0' "${expected[@]}" | sort -z | od -c)
    ((${#expected[@]})) || want=$(printf '' | od -c)
    ((${#COMPREPLY[@]})) || got=$(printf '' | od -c)
    if [[ $got != "$want" || -s $scratch/stderr ]]; then
        echo "FAIL: ${line[*]}<TAB>"
        echo "  expected: $(quoted "${expected[@]}")"
        echo "  got:      $(quoted "${COMPREPLY[@]}")"
        cat "$scratch/stderr"
        failed=1
    else
        echo "ok   $(quoted "${line[@]}")"
    fi
}

every_name=()
for name in "${names[@]}"; do every_name+=("$name"); done
files=('demo.grp' 'my demo.grp' 'sub')

# Each program is registered, by the name bash-completion loads it under
for program in kvlist kvpull tilelist kvshow kvexport; do
    complete -p "$program" >/dev/null 2>&1 || { echo "FAIL: $program has no completion"; failed=1; }
done

PATH=$bin:$PATH

# Items of the archive, read with kvlist: every name as it is, prefixes,
# names that would be code if they ever ran
offers_items kvpull demo.grp '' -- "${every_name[@]}"
offers_items kvpull demo.grp T -- TILES000.ART
offers_items kvpull demo.grp 'S' -- Scenery.Art
offers_items kvpull demo.grp '$(' -- '$(touch P1)'
offers_items kvpull demo.grp '`' -- '`touch P2`'
offers_items kvpull demo.grp 'st' -- 'star*.x'
offers_items kvpull demo.grp 'a\ ' -- 'a b.dat'
offers_items kvpull demo.grp "'a " -- 'a b.dat'
offers_items kvpull demo.grp '"it' -- "it's"
offers_items kvpull demo.grp "'it" -- "it's"
offers_items kvpull demo.grp '"$(' -- '$(touch P1)'
offers_items kvpull demo.grp "'\$(" -- '$(touch P1)'
offers_items kvpull demo.grp 'new' -- $'new\nline'
offers_items kvpull demo.grp - -- -dash
offers_items kvpull demo.grp ABCDEFGHIJK -- ABCDEFGHIJKL
offers_items kvpull demo.grp x -- 
# an archive named with quotes, a backslash, a ~/ or a path
offers_items kvpull "'my demo.grp'" '' -- README.TXT
offers_items kvpull 'my\ demo.grp' R -- README.TXT
offers_items kvpull '"my demo.grp"' R -- README.TXT
offers_items kvpull '~/sub/other.grp' '' -- OTHER.DAT
offers_items kvpull "$HOME/sub/other.grp" O -- OTHER.DAT
# nothing beyond the item, nothing from what is not a readable archive
offers_items kvpull demo.grp README.TXT '' --
offers_items kvpull no-such.grp '' --
offers_items kvpull sub '' --
offers_items kvpull /dev/null '' --

# The archive argument: file names; --help and --version first only
offers kvpull '' -- "${files[@]}"
offers kvlist '' -- "${files[@]}"
offers kvlist my -- 'my demo.grp'
offers tilelist d -- demo.grp
offers kvlist --h -- --help
offers kvpull --v -- --version
offers kvlist demo.grp '' --

# kvshow: its switches anywhere, the archive among them
offers kvshow - -- -g -o -p -s -sa --help --version
offers kvshow -s -- -s -sa
offers kvshow demo.grp - -- -g -o -p -s -sa
offers kvshow -g '' -- "${files[@]}"
offers kvshow -p3 -g d -- demo.grp
offers kvshow -g demo.grp '' --

# kvexport: its options anywhere, the archive, then a directory
offers kvexport - -- -p --sheet --help --version
offers kvexport --s -- --sheet
offers kvexport demo.grp - -- -p --sheet
offers kvexport --sheet '' -- "${files[@]}"
offers kvexport demo.grp '' -- sub
offers kvexport -p4 demo.grp s -- sub
offers kvexport demo.grp sub '' --

# A program typed with its path uses the kvlist beside it
PATH=/usr/bin:/bin
offers_items "$bin/kvpull" demo.grp R -- README.TXT
offers_items kvpull demo.grp R --  # and without one on PATH, offers nothing

for f in P1 P2 P3; do
    if [[ -e $f || -e $scratch/$f || -e $bin/$f ]]; then
        echo "FAIL: a name from the archive ran as a command (it made $f)"
        failed=1
    fi
done
((failed == 0)) && echo "completion test passed"
exit $failed
