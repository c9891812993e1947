# Bash completion for the Korvane tools. bash-completion loads this file
# under the name of each program (completions/kvlist and the others link here).
#
# What each program takes, one line per program: its arguments in order
# (archive: a group archive; item: an item of the archive before it, as
# kvlist lists them; file: any file; dir: a directory), then its switches;
# "#" marks a switch whose number follows in the same word. A program with
# switches takes them anywhere, before or after its arguments.
declare -gA _korvane_usage=(
    [kvlist]='archive'
    [kvpull]='archive item'
    [tilelist]='file'
    [kvshow]='archive -g -o -p# -s# -sa#'
    [kvexport]='archive dir -p# --sheet'
)

# REPLY: the word as the shell passes it to the program, for the quoting
# typed at a prompt (backslashes, single and double quotes, a leading ~/);
# open_quote: the quote still open at its end, if any. Nothing in the word is
# expanded or run.
_korvane_dequote()
{
    local word=$1 quote='' c i
    REPLY=''
    if [[ $word == '~' || $word == '~/'* ]]; then
        REPLY=$HOME
        word=${word:1}
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=''; else REPLY+=$c; fi
        elif [[ $c == '\' ]]; then
            i=$((i + 1))
            c=${word:i:1}
            # within double quotes only $ ` " \ lose their backslash
            if [[ $quote == '"' && $c != [\$\`\"\\] ]]; then REPLY+='\'; fi
            REPLY+=$c
        elif [[ $c == '"' ]]; then
            if [[ $quote ]]; then quote=''; else quote='"'; fi
        elif [[ $c == "'" && -z $quote ]]; then
            quote="'"
        else
            REPLY+=$c
        fi
    done
    open_quote=$quote
}

# REPLY: name $1 written to follow the open quote $2 (none: '') so that the
# shell reads it back as exactly that name. The shell closes the quote itself.
_korvane_quote()
{
    case $2 in
    "'") REPLY=${1//\'/\'\\\'\'} ;;
    '"')
        REPLY=${1//\\/\\\\}
        REPLY=${REPLY//\$/\\\$}
        REPLY=${REPLY//\`/\\\`}
        REPLY=${REPLY//\"/\\\"}
        ;;
    *) printf -v REPLY %q "$1" ;;
    esac
}

# Adds to COMPREPLY the item names of archive $1 (as typed) that begin with
# $2 (as typed), read from kvlist's listing and quoted for the command line.
# The names are data: they are compared and quoted, never expanded or run.
# (The quoting is ours: the shell's own, with -o filenames, leaves $ and )
# bare in a name that is no file.)
_korvane_items()
{
    local archive prefix quote kvlist open_quote
    _korvane_dequote "$1"
    archive=$REPLY
    _korvane_dequote "$2"
    prefix=$REPLY
    quote=$open_quote
    [[ -f $archive && -r $archive ]] || return 0  # a pipe or a device could block
    # the kvlist beside the program being completed, when it was typed with a path
    _korvane_dequote "${words[0]}"
    if [[ $REPLY == */* && -x ${REPLY%/*}/kvlist ]]; then
        kvlist=${REPLY%/*}/kvlist
    else
        kvlist=$(type -P kvlist) || return 0  # the program, not an alias or function
    fi

    # Entry lines are 30 bytes: the name right-aligned in 12 columns, a blank,
    # the offset, a blank, the size (8 columns of hexadecimal each). A name
    # holds any byte but zero, a newline too, so an entry is as many lines as
    # make up 30 bytes. Counting is in bytes, hence the C locale.
    local LC_ALL=C
    local -a lines
    mapfile -t lines < <("$kvlist" "$archive" 2>/dev/null)
    local i=0 n=${#lines[@]} entry='' joining=0 name
    # The heading ends the part above the entries: the signature there is
    # 12 bytes at most and cannot hold it.
    while ((i < n)) && [[ ${lines[i]} != '  entry name   offset     size' ]]; do
        i=$((i + 1))
    done
    for ((i = i + 1; i < n; i++)); do
        if ((joining)); then entry+=$'\n'${lines[i]}; else entry=${lines[i]}; fi
        joining=1
        ((${#entry} < 30)) && continue
        joining=0
        # anything else than an entry line ends the entries
        ((${#entry} == 30)) || break
        [[ ${entry:12:1}${entry:21:1} == '  ' ]] || break
        [[ ${entry:13:8}${entry:22:8} != *[!\ 0-9A-F]* ]] || break
        name=${entry:0:12}
        name=${name#"${name%%[! ]*}"}  # the blanks that align it
        if [[ -n $name && $name == "$prefix"* ]]; then
            _korvane_quote "$name" "$quote"
            COMPREPLY+=("$REPLY")
        fi
    done
    return 0
}

_korvane_tools()
{
    local cur prev words cword REPLY open_quote
    _init_completion -n : || return

    local usage=${_korvane_usage[${words[0]##*/}]-}
    [[ -n $usage ]] || return
    local -a kinds=() switches=()
    local word
    for word in $usage; do
        if [[ $word == -* ]]; then switches+=("$word"); else kinds+=("$word"); fi
    done

    # Which argument this is: the words before it that are not switches.
    local i argument=0 archive=''
    for ((i = 1; i < cword; i++)); do
        ((${#switches[@]})) && [[ ${words[i]} == -* ]] && continue
        [[ ${kinds[argument]-} == archive ]] && archive=${words[i]}
        argument=$((argument + 1))
    done

    # --help and --version count only as the first argument
    if [[ $cur == -* ]] && ((cword == 1 || ${#switches[@]})); then
        local -a offered=()
        ((cword == 1)) && offered=(--help --version)
        for word in "${switches[@]}"; do offered+=("${word%#}"); done
        for word in "${offered[@]}"; do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
        done
        # -p, -s and -sa take their number in the same word
        if ((${#COMPREPLY[@]} == 1)); then
            for word in "${switches[@]}"; do
                [[ $word == "${COMPREPLY[0]}#" ]] && compopt -o nospace 2>/dev/null
            done
        fi
        # a program with switches takes every such word as one of them
        ((${#switches[@]})) && return
    fi

    case ${kinds[argument]-} in
    archive | file) _filedir ;;
    dir) _filedir -d ;;
    item)
        _korvane_items "$archive" "$cur"
        __ltrim_colon_completions "$cur"
        ;;
    esac
}

complete -F _korvane_tools "${!_korvane_usage[@]}"
