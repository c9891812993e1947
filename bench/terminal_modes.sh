#!/bin/sh
# kvshow's terminal picture, mode by mode, on the demo archive: bytes per
# frame and the time from a key to the frame's bytes (the viewer drawing the
# next tile, then the encoder), as the rows of a Markdown table. bench/run.sh
# puts them into docs/performance.md; alone it needs only the bench build.
#
#   bench/terminal_modes.sh BIN-DIR DEMO-ARCHIVE
set -eu
bin=$1
demo=$2
echo "| mode | terminal | picture | bytes per frame: min / median / max | key to frame: median / max |"
echo "|---|---|---|---:|---:|"
for run in "24bit 320x100" "24bit 80x24" "24bit 200x60" "256 80x24" "16 80x24" \
           "sixel 80x24 10x20" "sixel 200x60 10x20" "kitty 80x24 10x20" "kitty 200x60 10x20"; do
    set -- $run
    cell=""
    [ $# -eq 3 ] && cell="-cell $3"
    # shellcheck disable=SC2086
    "$bin/frame_bytes" -mode "$1" -cells "$2" $cell "$demo" | grep '^mode ' |
        awk -v mode="$1" -v cells="$2" -v cell="${3:-}" '{
            match($0, /picture [0-9]+x[0-9]+[a-z -]*pixels/); picture = substr($0, RSTART + 8, RLENGTH - 8)
            match($0, /min [0-9]+, median [0-9]+, max [0-9]+/); split(substr($0, RSTART, RLENGTH), b, /[ ,]+/)
            match($0, /key to frame: median [0-9]+ us, max [0-9]+ us/); split(substr($0, RSTART, RLENGTH), t, /[ ,]+/)
            terminal = cells " cells" (cell == "" ? "" : " of " cell " pixels")
            printf "| %s | %s | %s | %d / %d / %d | %.2f / %.2f ms |\n", mode, terminal, picture, b[2], b[4], b[6],
                t[5] / 1000, t[8] / 1000 }'
done
