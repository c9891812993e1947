#!/bin/sh
# The layers, as the sources include them: each folder may include only its
# own headers and those of the layers below it, and only the host layer and
# the screen backends may include a system's own headers. The build links
# what a backend needs PRIVATE into its library; this keeps the sources honest.
#   layers.sh SOURCE-ROOT
set -u
root=$1
failed=0

# check FOLDER "ALLOWED PROJECT HEADERS" [SYSTEM-HEADERS-ALLOWED]
check() {
    folder=$1 allowed=$2 system=${3:-no}
    for file in "$root/$folder"/*.cpp "$root/$folder"/*.h; do
        [ -f "$file" ] || continue
        own=$(cd "$root/$folder" && ls *.h 2>/dev/null | tr '\n' ' ')
        grep -n '^[[:space:]]*#[[:space:]]*include' "$file" | while IFS= read -r line; do
            header=$(printf '%s\n' "$line" | sed -n 's/.*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p')
            case "$line" in
            *'"'*)
                case " $own $allowed " in
                *" $header "*) ;;
                *) echo "$folder/$(basename "$file"): includes \"$header\", which is not its layer's or below"; echo x >>"$marks" ;;
                esac ;;
            *)
                # C and C++ library headers have no directory and no .h, or are C's own
                if [ "$system" = no ]; then
                    case "$header" in
                    */*|windows.h|unistd.h|termios.h|fcntl.h|io.h|SDL.h|SDL2/*|X11/*|pthread.h|poll.h|signal.h)
                        echo "$folder/$(basename "$file"): includes <$header>, a system's own header"; echo x >>"$marks" ;;
                    esac
                fi ;;
            esac
        done
    done
}

marks=$(mktemp)
trap 'rm -f "$marks"' EXIT
modules="group.h tiles.h"
host="host.h status.h shown_name.h help.h"
check group ""
check tiles ""
check common "" yes
check kvlist "$modules $host"
check kvpull "$modules $host"
check tilelist "$modules $host"
check screen "$host" yes
check kvshow "$modules $host screen.h keys.h"
# kvexport shares the viewer's scan (kvshow/scan.h, group_stream.h) and the
# adapter's font and colours (screen/adapter.h), never the screen itself
check kvexport "$modules $host scan.h group_stream.h adapter.h"
if [ -s "$marks" ]; then
    exit 1
fi
echo "layers: every include is its layer's or below"
