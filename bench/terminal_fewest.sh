#!/bin/sh
# kvshow's half blocks against the fewest bytes their vocabulary allows for
# the same cells in the same order (bench/fewest_bytes.cpp), at each depth
# and terminal size, on the demo archive and the 1,024 tiles: the rows of a
# Markdown table, then one line with the largest ratio and the number of
# runs whose checks failed. bench/run.sh puts them into docs/performance.md;
# alone it needs only the bench build.
#
#   bench/terminal_fewest.sh BIN-DIR DEMO-ARCHIVE TILES-ARCHIVE
set -eu
bin=$1
demo=$2
tiles=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "| depth | terminal | archive | frames | changes: sent / fewest | ratio (worst frame) | new pictures: sent / fewest | ratio (worst frame) |"
echo "|---|---|---|---:|---:|---:|---:|---:|"
for mode in 24bit 256 16; do
    for cells in 320x100 200x60 80x24; do
        for archive in demo tiles; do
            file=$demo
            [ "$archive" = tiles ] && file=$tiles
            for kind in change full; do
                full=""
                [ "$kind" = full ] && full=-full
                # shellcheck disable=SC2086
                "$bin/fewest_bytes" $full -mode "$mode" -cells "$cells" "$file" 2>/dev/null | grep '^frames ' \
                    > "$scratch/$kind" || echo "frames 0, bytes 0, fewest 0, ratio 0, worst frame 0 (frame 0); faults 1" \
                    > "$scratch/$kind"
            done
            awk -v mode="$mode" -v cells="$cells" -v archive="$archive" '
                function field(line, name,    m) {
                    if (match(line, name " [0-9.]+")) return substr(line, RSTART + length(name) + 1, RLENGTH - length(name) - 1)
                    return 0
                }
                FNR == 1 { line[FILENAME ~ /change$/ ? "change" : "full"] = $0 }
                END {
                    c = line["change"]; f = line["full"]
                    printf "| %s | %s cells | %s | %d | %d / %d | %.4f (%.4f) | %d / %d | %.4f (%.4f) |\n",
                        mode, cells, archive == "demo" ? "demo archive" : "1,024 tiles", field(c, "frames"),
                        field(c, "bytes"), field(c, "fewest"), field(c, "ratio"), field(c, "worst frame"),
                        field(f, "bytes"), field(f, "fewest"), field(f, "ratio"), field(f, "worst frame")
                }' "$scratch/change" "$scratch/full"
            cat "$scratch/change" "$scratch/full" >> "$scratch/all"
        done
    done
done
echo ""
awk '{ if (match($0, /ratio [0-9.]+/)) { r = substr($0, RSTART + 6, RLENGTH - 6) + 0; if (r > most) most = r }
       if (match($0, /faults [0-9]+/) && substr($0, RSTART + 7, RLENGTH - 7) + 0 > 0) failed++ }
     END { printf "largest ratio %.4f; runs with failed checks %d\n", most, failed }' "$scratch/all"
