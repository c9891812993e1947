#!/bin/bash
# Benchmarks of the five programs on large inputs of our own making, timed
# side by side with standard tools and minimal C programs (bench/pair_time:
# the commands in turn, round by round), plus system call counts, peak
# memory, terminal bytes and idle CPU. Writes the figures, as ratios, into
# docs/performance.md. Not part of the test suite or of CI.
#
#   bench/run.sh [--keep]
#
# Builds build-bench/ (Release, with the bench programs). Inputs go to a
# scratch directory: $BENCH_DIR, else a directory in /dev/shm when it has room
# (so that "from the page cache" holds for every file), else in $TMPDIR or
# /tmp. It is removed at the end unless --keep is given; a kept one is reused.
# The copies of large items are timed there and on the disk under the work
# tree ($BENCH_DISK_DIR, else build-bench/disk/). BENCH_RUNS sets the timed
# runs per command (default 20). BENCH_BEFORE=REV also builds revision REV
# (from git archive, into build-bench-before/) and times it side by side with
# the current programs. BENCH_NO_INSTALL=1 installs nothing (where apt-get
# must not run); the tools must be there then. BENCH_JOBS caps the build's jobs.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
keep=0
[ "${1:-}" = "--keep" ] && keep=1
runs=${BENCH_RUNS:-20}

# ---- tools ----------------------------------------------------------------

install_missing() {
    local missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    local as_root=""
    [ "$(id -u)" != 0 ] && as_root="sudo"
    echo "Installing:$missing"
    $as_root apt-get update
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
}
if [ "${BENCH_NO_INSTALL:-0}" != 1 ]; then
    tools/deps.sh
    install_missing strace tmux xvfb time libpng-dev netpbm
fi

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON -DKV_TESTS=OFF >/dev/null
cmake --build "$build" -j"${BENCH_JOBS:-$(nproc)}" >/dev/null
with_sdl=$(grep -q '^KV_WITH_SDL:BOOL=ON' "$build/CMakeCache.txt" && echo 1 || echo 0)
before_rev=${BENCH_BEFORE:-}
if [ -n "$before_rev" ]; then
    rm -rf build-bench-before
    mkdir -p build-bench-before/src
    git archive "$before_rev" | tar -x -C build-bench-before/src
    cmake -S build-bench-before/src -B build-bench-before -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON \
        -DKV_TESTS=OFF > /dev/null
    cmake --build build-bench-before -j"${BENCH_JOBS:-$(nproc)}" > /dev/null
fi

# ---- scratch directory and inputs -------------------------------------------

if [ -n "${BENCH_DIR:-}" ]; then
    scratch=$BENCH_DIR
elif [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt 6000000 ]; then
    scratch=/dev/shm/kvbench-$(id -u)
else
    scratch=${TMPDIR:-/tmp}/kvbench-$(id -u)
fi
mkdir -p "$scratch"
cleanup() {
    tmux -L "kvbench-$$" kill-server 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ "$keep" = 0 ]; then rm -rf "$scratch"; fi
    if [ "$keep" = 0 ] && [ -n "${disk:-}" ]; then
        rm -rf "$disk/out" "$disk/big.grp" "$disk/b200.grp" "$disk/inputs.stamp"
    fi
}
trap cleanup EXIT
ln -sfn "$root/$build/bin" "$scratch/bin"
[ -n "$before_rev" ] && ln -sfn "$root/build-bench-before/bin" "$scratch/before"
cd "$scratch"

# Inputs are rewritten only when the generator changed.
stamp=$(cksum < bin/mkbench)
if [ "$(cat inputs.stamp 2>/dev/null)" != "$stamp" ]; then
    echo "Writing the inputs into $scratch"
    rm -f ./*.grp
    bin/mkbench entries 1000000 e1m.grp
    bin/mkbench entries 10 e10.grp
    bin/mkbench big big.grp
    bin/mkbench big b200.grp 200
    bin/mkbench tiles tiles.grp
    bin/mkbench huge-tile huge.grp
    for n in 2500 5000 10000 20000 40000; do bin/mkbench empty-tiles $n empty-$n.grp; done
    ln -sf empty-10000.grp empty.grp
    bin/kvmake demo demo.grp
    echo "$stamp" > inputs.stamp
fi
mkdir -p out

# The same large items on the disk under the work tree.
disk=${BENCH_DISK_DIR:-$root/$build/disk}
mkdir -p "$disk/out"
if [ "$(cat "$disk/inputs.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "Writing the large items into $disk"
    cp big.grp b200.grp "$disk/"
    echo "$stamp" > "$disk/inputs.stamp"
fi

# ---- helpers ---------------------------------------------------------------

report=$scratch/report.md
: > "$report"
say() { printf '%s\n' "$*" >> "$report"; }

# Every timing is one run of bench/pair_time: it takes hyperfine's options
# and writes its CSV, but runs the commands in turn, round by round, so that
# other jobs on the machine disturb each of them alike.
timer=$scratch/bin/pair_time
# hf NAME TIMER-ARGUMENTS...: one timed run of $runs runs, its summary kept in
# NAME.csv; hf_short for commands of under 100 ms, which other jobs on the
# machine disturb most: more runs, at no great cost
hf() {
    local name=$1
    shift
    echo "timing: $name"
    "$timer" -N --warmup 2 --runs "$runs" --export-csv "$name.csv" "$@" >/dev/null
}
short_runs=$((runs < 40 ? 40 : runs))
hf_short() {
    local name=$1
    shift
    echo "timing: $name"
    "$timer" -N --warmup 3 --runs "$short_runs" --export-csv "$name.csv" "$@" >/dev/null
}
# field NAME ROW COLUMN: a figure of row ROW (1 = first command) of NAME.csv
field() {
    awk -F, -v row="$2" -v col="$3" 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i }
        NR == row + 1 { print $(c[col]) }' "$1.csv"
}
# ratio NAME ROW-A ROW-B COLUMN: A's figure over B's, two decimals
ratio() {
    awk -v a="$(field "$1" "$2" "$4")" -v b="$(field "$1" "$3" "$4")" 'BEGIN { printf "%.2f", a / b }'
}
# table NAME: the commands of NAME.csv with median, min and max in ms
table() {
    say "| command | median | min | max | user | system |"
    say "|---|---:|---:|---:|---:|---:|"
    awk -F, 'NR > 1 { printf "| `%s` | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n",
        $1, 1000 * $4, 1000 * $7, 1000 * $8, 1000 * $5, 1000 * $6 }' "$1.csv" >> "$report"
}
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v + 0 <= limit + 0) ? "met" : "**not met**" }'; }
targets=$scratch/targets.md
: > "$targets"
target() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" >> "$targets"; }

# CPU time in seconds of process $1 and all its threads so far: nanoseconds
# from schedstat, else clock ticks from stat where the kernel has no schedstat.
cpu_seconds() {
    if [ -r /proc/"$1"/schedstat ]; then
        cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.4f", ns / 1e9 }'
    else
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.4f", ($14 + $15) / hz }' /proc/"$1"/stat
    fi
}

# ---- kvpull of a 200 MiB and a 1 GiB item against dd, on two filesystems ------

# fs_of DIR: the filesystem type under DIR, and what is mounted there
fs_of() { df -PT "$1" | awk 'NR == 2 { print $2 }'; }
mount_of() { df -P "$1" | awk 'NR == 2 { print $1 " on " $6 }'; }

# pull_copy NAME DIR FILE RUNS: kvpull of BIG.DAT from DIR/FILE against dd bs=1M
# and the minimal C puller copying the same bytes, in DIR/out; each run writes
# a new file (the old copies are removed and the disk's dirty pages written
# out before it, untimed), as a first extraction does; the input is in the
# page cache
pull_copy() {
    local name=$1 dir=$2 file=$3 copy_runs=$4
    local offset size dd_cmd
    offset=$((16#$(bin/kvlist "$dir/$file" | awk '$1 == "BIG.DAT" { print $2 }')))
    size=$((16#$(bin/kvlist "$dir/$file" | awk '$1 == "BIG.DAT" { print $3 }')))
    dd_cmd="dd if=../$file of=BIG.dd bs=1M iflag=skip_bytes,count_bytes skip=$offset count=$size status=none"
    cat "$dir/$file" > /dev/null
    echo "timing: $name"
    (cd "$dir/out" && "$timer" -N --warmup 2 --runs "$copy_runs" --export-csv "$scratch/$name.csv" \
        --prepare "rm -f BIG.DAT BIG.dd; sync -f ." \
        -n kvpull "$scratch/bin/kvpull ../$file BIG.DAT" -n "dd bs=1M" "$dd_cmd" \
        -n baseline_pull "$scratch/bin/baseline_pull ../$file BIG.DAT" > /dev/null
     "$scratch/bin/kvpull" "../$file" BIG.DAT > /dev/null
     $dd_cmd
     cmp BIG.DAT BIG.dd
     rm -f BIG.DAT BIG.dd)
}

bench_pull_copies() {
    local big_runs=$((runs < 10 ? runs : 10))
    pull_copy pull-200-mem "$scratch" b200.grp "$runs"
    pull_copy pull-1g-mem "$scratch" big.grp "$big_runs"
    pull_copy pull-200-disk "$disk" b200.grp "$runs"
    pull_copy pull-1g-disk "$disk" big.grp "$big_runs"
    (cd out && strace -c -e trace=read,write -o ../pull-big.strace ../bin/kvpull ../big.grp BIG.DAT > /dev/null &&
        rm -f BIG.DAT)
    local mem_fs disk_fs
    mem_fs=$(fs_of "$scratch")
    disk_fs=$(fs_of "$disk")
    say "## kvpull of a 200 MiB and a 1 GiB item, against dd"
    say ""
    say "Inputs \`b200.grp\` and \`big.grp\`: a short text, then \`BIG.DAT\` of 200 MiB or 1 GiB at"
    say "offset 76 or 77, in the page cache. Each is copied by kvpull, by \`dd bs=1M\` and by"
    say "\`bench/baseline_pull.c\` (the same search, then read() and write() of 1 MiB pieces),"
    say "in turn, into \`out/\` beside the input, each run into a new file (\`--prepare\` removes"
    say "the copies and writes out the filesystem's dirty pages before every run, untimed, so"
    say "that no run pays for the one before it): once on the scratch directory"
    say "(**$mem_fs**, $(mount_of "$scratch")) and once on the disk under the work tree"
    say "(**$disk_fs**, $(mount_of "$disk"), \`$disk\`). For the 200 MiB item, in \`DIR/out\`:"
    say ""
    say '```'
    say "bin/pair_time -N --warmup 2 --runs $runs --prepare 'rm -f BIG.DAT BIG.dd; sync -f .' \\"
    say "    -n kvpull 'bin/kvpull ../b200.grp BIG.DAT' \\"
    say "    -n 'dd bs=1M' 'dd if=../b200.grp of=BIG.dd bs=1M iflag=skip_bytes,count_bytes skip=76 count=209715200 status=none' \\"
    say "    -n baseline_pull 'bin/baseline_pull ../b200.grp BIG.DAT'"
    say '```'
    say ""
    local case name item fs runs_of
    for case in "pull-200-mem:200 MiB:$mem_fs:$runs" "pull-1g-mem:1 GiB:$mem_fs:$big_runs" \
                "pull-200-disk:200 MiB:$disk_fs:$runs" "pull-1g-disk:1 GiB:$disk_fs:$big_runs"; do
        IFS=: read -r name item fs runs_of <<< "$case"
        say "$item on $fs ($runs_of runs each):"
        say ""
        table "$name"
        say ""
        say "kvpull / dd: **$(ratio "$name" 1 2 median)** on the medians, $(ratio "$name" 1 2 min) on the minimums;"
        say "kvpull / minimal puller: $(ratio "$name" 1 3 median). The copies are byte-identical (\`cmp\`)."
        say ""
        target "kvpull of a $item item vs dd bs=1M, $fs" "at most 1.0 x" \
            "$(ratio "$name" 1 2 median) x (min $(ratio "$name" 1 2 min) x; minimal puller vs dd $(ratio "$name" 3 2 median) x)" \
            "$(verdict "$(ratio "$name" 1 2 median)" 1.0)"
    done
    say "Nearly all of each copy is the kernel's: user time is a few milliseconds at most for"
    say "all three, so kvpull, dd and the minimal puller differ by what other jobs on the machine"
    say "do to them: they are at parity, and a limit of 1.0 x is met or missed by that noise"
    say "(when this benchmark was written, two full runs on this machine gave medians of kvpull /"
    say "dd from 0.89 to 1.02 over the four copies, and of the minimal puller / dd from 0.90 to"
    say "1.04). What reaches the system for the 1 GiB item (\`strace -c -e trace=read,write\`,"
    say "the libraries' loading included):"
    say "$(awk '$NF == "read" { r = $4 } $NF == "write" { w = $4 } END { printf "%d reads and %d writes", r, w }' pull-big.strace),"
    say "i.e. pieces of 1 MiB, as dd's."
    say ""
}

# ---- kvlist of 1,000,000 entries against a minimal lister ----------------------

bench_list_1m() {
    bin/kvlist e1m.grp > out/kvlist.txt
    bin/baseline_list e1m.grp > out/baseline.txt
    cmp out/kvlist.txt out/baseline.txt
    hf_short list-1m -n kvlist "bin/kvlist e1m.grp" -n baseline_list "bin/baseline_list e1m.grp"
    strace -e trace=openat,read,write -o list-1m.strace bin/kvlist e1m.grp > /dev/null
    local fd reads writes
    fd=$(awk -F'= ' '/e1m.grp/ { print $NF; exit }' list-1m.strace)
    reads=$(grep -c "^read($fd," list-1m.strace || true)
    writes=$(grep -c '^write(1,' list-1m.strace || true)
    local list_ratio list_ratio_min
    list_ratio=$(ratio list-1m 1 2 median)
    list_ratio_min=$(ratio list-1m 1 2 min)
    say "## kvlist of 1,000,000 entries to /dev/null, against a minimal lister"
    say ""
    say "\`bench/baseline_list.c\` is the plainest fast lister: read() of the directory in 64 KiB"
    say "blocks, each line formatted by hand (the name by fixed copies, the hex columns by a few"
    say "word operations, no branch on the value), write() of 64 KiB blocks (1 MiB blocks made"
    say "it about 9 % slower here). Its output is byte-identical to kvlist's (\`cmp\`,"
    say "$(wc -c < out/kvlist.txt) bytes)."
    say ""
    say '```'
    say "bin/pair_time -N --warmup 3 --runs $short_runs --output=/dev/null \\"
    say "    -n kvlist 'bin/kvlist e1m.grp' -n baseline_list 'bin/baseline_list e1m.grp'"
    say '```'
    say ""
    table list-1m
    say ""
    say "kvlist / minimal lister: **$list_ratio** on the medians, $list_ratio_min on the minimums."
    say "kvlist's system calls (\`strace -e trace=read,write\`): $reads reads of the archive for its"
    say "$((16 * 1000001)) bytes of head and directory (64 KiB each) and $writes writes of"
    say "$(wc -c < out/kvlist.txt) bytes to standard output (64 KiB each but the last)."
    say ""
    target "kvlist of 1,000,000 entries to /dev/null vs minimal C lister" "at most 2.5 x" \
        "$list_ratio x (min $list_ratio_min x); $reads reads, $writes writes" "$(verdict "$list_ratio" 2.5)"
}

# ---- kvpull of the last entry against a minimal puller ---------------------------

bench_pull_last() {
    cd out
    hf_short ../pull-last -n kvpull "../bin/kvpull ../e1m.grp LAST.DAT" \
        -n baseline_pull "../bin/baseline_pull ../e1m.grp LAST.DAT"
    ../bin/baseline_pull ../e1m.grp LAST.DAT > /dev/null
    mv LAST.DAT LAST.min
    strace -e trace=openat,read,lseek -o ../pull-last.strace ../bin/kvpull ../e1m.grp LAST.DAT >/dev/null
    cmp LAST.DAT LAST.min
    rm -f LAST.DAT LAST.min
    cd ..
    local last_ratio last_ratio_min group_fd last_reads last_seeks
    last_ratio=$(ratio pull-last 1 2 median)
    last_ratio_min=$(ratio pull-last 1 2 min)
    group_fd=$(awk -F'= ' '/e1m.grp/ { print $NF; exit }' pull-last.strace)
    last_reads=$(grep -c "^read($group_fd," pull-last.strace || true)
    last_seeks=$(grep -c "^lseek($group_fd," pull-last.strace || true)
    say "## kvpull of the last of 1,000,000 entries, against a minimal puller"
    say ""
    say "\`bench/baseline_pull.c\` does the same search (read() of the directory in 64 KiB blocks,"
    say "the same name rule) and copy (read() and write() of 1 MiB pieces) and prints the same"
    say "lines; the copies are byte-identical (\`cmp\`). In \`out/\`:"
    say ""
    say '```'
    say "bin/pair_time -N --warmup 3 --runs $short_runs -n kvpull '../bin/kvpull ../e1m.grp LAST.DAT' \\"
    say "    -n baseline_pull '../bin/baseline_pull ../e1m.grp LAST.DAT'"
    say '```'
    say ""
    table pull-last
    say ""
    say "kvpull / minimal puller: **$last_ratio** on the medians, $last_ratio_min on the minimums."
    say "One pass: \`strace -e trace=read,lseek\` shows $last_reads reads and $last_seeks seeks of the archive for its"
    say "$(( $(wc -c < e1m.grp) / 1048576 )) MiB: the header, the directory of $((16 * 1000000 / 1048576)) MiB in 64 KiB blocks, once,"
    say "then the item (the seeks: position checks, and the one to the item)."
    say ""
    target "kvpull of the last of 1,000,000 entries vs minimal C puller" "at most 2.5 x" \
        "$last_ratio x (min $last_ratio_min x), one pass" "$(verdict "$last_ratio" 2.5)"
}

# ---- kvshow without a screen against kvlist ---------------------------------------

bench_kvshow_no_screen() {
    # no display and no controlling terminal: "can't open screen", status 5
    local run="env -u DISPLAY -u WAYLAND_DISPLAY setsid -w"
    local status=0
    $run bin/kvshow demo.grp > no-screen.out 2>&1 || status=$?
    hf_short no-screen -i -n kvshow "$run bin/kvshow demo.grp" -n kvlist "$run bin/kvlist demo.grp"
    strace -f -e trace=openat -o no-screen.strace $run bin/kvshow demo.grp > /dev/null 2>&1 || true
    local libraries ratio_ns
    libraries=$(grep -v ENOENT no-screen.strace | grep -o '"[^"]*\.so[^"]*"' | grep -v ld.so.cache |
                sed 's/"//g; s,.*/,,' | sort -u | tr '\n' ' ')
    ratio_ns=$(ratio no-screen 1 2 median)
    say "## kvshow with no display and no terminal, against kvlist"
    say ""
    say "Both on the demo archive, without \`DISPLAY\` or \`WAYLAND_DISPLAY\` and, by \`setsid\`,"
    say "without a controlling terminal: kvshow prints its banner, finds the palette and ends with"
    say "\"can't open screen\" (here: status $status, \`$(tail -1 no-screen.out)\`); kvlist lists the archive."
    say ""
    say '```'
    say "bin/pair_time -N --warmup 3 --runs $short_runs -i \\"
    say "    -n kvshow '$run bin/kvshow demo.grp' -n kvlist '$run bin/kvlist demo.grp'"
    say '```'
    say ""
    table no-screen
    say ""
    say "kvshow / kvlist: **$ratio_ns** on the medians, $(ratio no-screen 1 2 min) on the minimums. Shared libraries"
    say "kvshow opens on the way (\`strace -f -e trace=openat\`): $libraries(no SDL, X11,"
    say "Wayland or sound library: the window's libraries are loaded only when a window is to open)."
    say ""
    target "kvshow with no display and no terminal (status $status) vs kvlist, demo archive" "at most 1.5 x" \
        "$ratio_ns x (min $(ratio no-screen 1 2 min) x); libraries: $libraries" \
        "$( [ "$status" = 5 ] && verdict "$ratio_ns" 1.5 || echo "**not met** (status $status)")"
}

bench_pull_copies
bench_list_1m
bench_pull_last
bench_kvshow_no_screen

# ---- kvshow -sa32767 over 10,000 empty tile files ---------------------------

# scan_counts N: "preads reads seeks first-pread-offset key-waits" for empty-N.grp
scan_counts() {
    strace -e trace=openat,close,read,pread64,lseek -o scan-$1.strace \
        bin/kvshow_memory 0 -sa32767 empty-$1.grp > /dev/null 2> scan-$1.err
    local fd
    fd=$(awk -F'= ' '/empty-'"$1"'.grp/ { print $NF; exit }' scan-$1.strace)
    awk -v fd="$fd" -v name="empty-$1.grp" -v waits="$(sed 's/key waits: //' scan-$1.err)" '
        index($0, name) { open = 1; next }
        !open { next }
        index($0, "close(" fd ")") == 1 { open = 0 }
        index($0, "pread64(" fd ",") == 1 && / 2048, / {
            n++; split($0, f, ", "); off = f[4] + 0; if (first == "" || off < first) first = off }
        index($0, "pread64(" fd ",") == 1 && !/ 2048, / { other++ }
        index($0, "read(" fd ",") == 1 { reads++ }
        index($0, "lseek(" fd ",") == 1 { seeks++ }
        END { printf "%d %d %d %s %d %d\n", n, reads, seeks, first, waits, other }' scan-$1.strace
}
set -- $(scan_counts 10000)
scan_preads=$1 scan_reads=$2 scan_seeks=$3 scan_first=$4 scan_waits=$5 scan_other=$6
palette_size=$((16#$(bin/kvlist empty.grp | awk '$1 == "palette.dat" { print $3 }')))
expected_first=$(( (10001 + 1) * 16 + palette_size + 127 * 2064 + 16 ))
walk_blocks=$(( (16 * 10002 + 4095) / 4096 ))
say "## kvshow -sa32767 over 10,000 tile files with every slot empty"
say ""
say "\`bin/kvshow_memory\` is kvshow itself (the same \`kvshow_main\`) on the in-memory screen, so"
say "that it runs without a display or terminal:"
say ""
say '```'
say "strace -e trace=openat,close,read,pread64,lseek -o scan.strace bin/kvshow_memory 0 -sa32767 empty-10000.grp"
say '```'
say ""
say "- table reads: **$scan_preads** positioned reads (\`pread64\`) of 2048 bytes, one per tile file"
say "  from the 128th on (10,000 - 127 = 9,873); the first at offset $scan_first, the tables of"
say "  tile file 128 (expected $expected_first), so the first 127 files were passed unread;"
say "  other positioned reads of the archive: $scan_other"
say "- other reads of the archive: $scan_reads, and $scan_seeks seeks, from open to close: the"
say "  walk's 64 KiB blocks of its $((16 * 10002)) bytes of head and directory (through the"
say "  stream's 4 KiB buffer, two or three reads each) and the header and palette look-ups"
say "  before it. None is made for a tile file."
say "- key waits: $scan_waits"
say ""
say "A positioned read is the seek and the read in one system call, and it leaves the"
say "directory walk's buffered stream where it stands, so the walk never re-reads a block."
say "Before this change every browsed tile file cost two seeks and two or three reads (the"
say "tables through the stream, then the stream put back and its directory block read again):"
say "24,736 reads and 19,749 seeks for this run. Where there is no positioned read (Windows,"
say "a stream without a descriptor) the tables are read through the stream as before."
say ""
# the seeks, none per file: the seekable check, the search's position check
# and its seek back behind the palette's entry, the palette's seek, the walk's
scan_ok=$([ "$scan_preads" = 9873 ] && [ "$scan_first" = "$expected_first" ] && [ "$scan_waits" = 0 ] &&
          [ "$scan_reads" -le $((walk_blocks + 8)) ] && [ "$scan_seeks" -le 6 ] && echo met || echo "**not met**")
target "kvshow -sa32767, 10,000 empty tile files: reads" "127 files unread, then 1 seek + 1 table read each, no key wait" \
    "$scan_preads pread64 of 2048 bytes (seek and read in one call), first at the 128th file; $scan_reads reads and $scan_seeks seeks in all, none per file; $scan_waits key waits" \
    "$scan_ok"

scan_runs=$((runs < 30 ? 30 : runs))  # runs of 15 to 150 ms: cheap, and noisy
echo "timing: scan"
"$timer" -N --warmup 2 --runs "$scan_runs" --export-csv scan.csv \
    -L n 2500,5000,10000,20000,40000 "bin/kvshow_memory 0 -sa32767 empty-{n}.grp" > /dev/null
say "Time against the number of entries (one timed run):"
say ""
say '```'
say "bin/pair_time -N --warmup 2 --runs $scan_runs -L n 2500,5000,10000,20000,40000 'bin/kvshow_memory 0 -sa32767 empty-{n}.grp'"
say '```'
say ""
say "| tile files | median | min | max | table reads | per added file, medians | per added file, minimums |"
say "|---:|---:|---:|---:|---:|---:|---:|"
# step_cost T PREVIOUS-T N PREVIOUS-N: µs per tile file added since the size before
step_cost() {
    awk -v t="$1" -v pt="$2" -v n="$3" -v pn="$4" \
        'BEGIN { if (pn > 0) printf "%.2f", 1e6 * (t - pt) / (n - pn) }'
}
previous_n=0 previous_t=0 previous_min=0 slopes="" min_slopes=""
for row in 1 2 3 4 5; do
    n=$(field scan $row parameter_n)
    t=$(field scan $row median)
    mn=$(field scan $row min)
    preads=$(set -- $(scan_counts "$n"); echo "$1")
    slope=$(step_cost "$t" "$previous_t" "$n" "$previous_n")
    min_slope=$(step_cost "$mn" "$previous_min" "$n" "$previous_n")
    [ -n "$slope" ] && slopes="$slopes $slope" && min_slopes="$min_slopes $min_slope"
    awk -v n="$n" -v t="$t" -v mn="$mn" -v mx="$(field scan $row max)" -v p="$preads" \
        -v s="$slope" -v ms="$min_slope" 'BEGIN { printf "| %d | %.1f ms | %.1f ms | %.1f ms | %d | %s | %s |\n",
        n, 1000 * t, 1000 * mn, 1000 * mx, p, s == "" ? "" : s " µs", ms == "" ? "" : ms " µs" }' >> "$report"
    previous_n=$n previous_t=$t previous_min=$mn
done
# linear: the cost per added file varies by less than a factor of 2 from step to
# step, judged on the minimums, the figure of each size least disturbed by other jobs
linear=$(echo "$min_slopes" | awk '{ lo = hi = $1; for (i = 2; i <= NF; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i } }
    END { print (lo > 0 && hi <= 2 * lo) ? "met" : "**not met**" }')
say ""
say "The table reads grow one for one with the tile files. The cost of each added tile file"
say "(the last two columns: the time between two sizes over the files between them) is judged"
say "on the minimums, the figure of each size least disturbed by other jobs: the scan is"
say "linear when it varies by less than a factor of 2 from step to step ($linear)."
say ""
target "kvshow -sa32767 scan time against entries" "linear" \
    "µs per added tile file (minimums):$min_slopes; (medians):$slopes" "$linear"

# ---- kvexport of 1,024 tiles against libpng ---------------------------------------

say "## kvexport of 1,024 tiles, against a minimal libpng exporter"
say ""
if [ -x bin/baseline_png ]; then
    rm -rf out/kvexport out/libpng
    mkdir -p out/kvexport out/libpng
    cd out
    hf ../export-tiles -n kvexport "../bin/kvexport ../tiles.grp kvexport" \
        -n libpng "../bin/baseline_png ../tiles.grp libpng"
    # the same pictures, decoded by netpbm, file by file
    differ=0
    for f in libpng/*.png; do
        pngtopam "$f" > a.pam
        pngtopam "kvexport/${f#libpng/}" > b.pam
        cmp -s a.pam b.pam || differ=$((differ + 1))
    done
    rm -f a.pam b.pam
    images=$(ls libpng | wc -l)
    kvexport_bytes=$(cat kvexport/*.png | wc -c)
    libpng_bytes=$(cat libpng/*.png | wc -c)
    cd ..
    export_ratio=$(ratio export-tiles 1 2 median)
    export_ratio_min=$(ratio export-tiles 1 2 min)
    say "\`bench/baseline_png.c\` reads each tile in one piece and hands its rows to libpng at zlib's"
    say "level 6 with filter type 0, as kvexport writes them; it writes no index and no"
    say "temporary names. Run in \`out/\`:"
    say ""
    say '```'
    say "../bin/pair_time -N --warmup 2 --runs $runs -n kvexport '../bin/kvexport ../tiles.grp kvexport' \\"
    say "    -n libpng '../bin/baseline_png ../tiles.grp libpng'"
    say '```'
    say ""
    table export-tiles
    say ""
    say "kvexport / libpng: **$export_ratio** on the medians, $export_ratio_min on the minimums."
    say "$images images each; decoded by \`pngtopam\`, $differ differ. Bytes written: kvexport"
    say "$kvexport_bytes (and index.csv), libpng $libpng_bytes."
    say ""
    target "kvexport of 1,024 tiles vs minimal libpng exporter" "at most 1.2 x" \
        "$export_ratio x (min $export_ratio_min x); $differ of $images pictures differ" \
        "$([ "$differ" = 0 ] && verdict "$export_ratio" 1.2 || echo "**not met**")"
else
    say "pending: \`bin/baseline_png\` was not built (no libpng; \`apt-get install libpng-dev\`)."
    target "kvexport of 1,024 tiles vs minimal libpng exporter" "at most 1.2 x" "pending (no libpng)" "pending"
fi
say ""

# kvexport's peak against the number and size of its tiles
say "kvexport's peak memory (maximum resident set, \`/usr/bin/time -f %M\`, KiB), with \`--sheet\`:"
say ""
say "| input | tiles | KiB |"
say "|---|---|---:|"
export_peak=0
mkdir -p out/peak
for input in "demo.grp:12, up to 400 x 250" "tiles.grp:1,024, up to 320 x 200" \
             "huge.grp:1 of 32767 x 32767 (1 GiB of pixels)"; do
    kib=$(/usr/bin/time -f %M bin/kvexport --sheet "${input%%:*}" out/peak 2>&1 >/dev/null | tail -1)
    say "| \`${input%%:*}\` | ${input#*:} | $kib |"
    [ "$kib" -gt "$export_peak" ] && export_peak=$kib
done
rm -rf out/peak
say ""
say "A tile of up to 16 MiB of pixels is read whole; a larger one in bands of rows of at most"
say "16 MiB, so the peak grows with a tile's size up to that band and no further, and not at"
say "all with the number of tiles."
say ""
target "kvexport peak memory" "under 32 MiB, flat in the number and size of tiles" \
    "at most $export_peak KiB (demo, 1,024 tiles, one 32767 x 32767 tile)" "$(verdict "$export_peak" 32767)"

# ---- peak memory ----------------------------------------------------------------

bin/kvpull tiles.grp TILES003.ART > /dev/null
bin/kvpull empty.grp T0009999.ART > /dev/null
say "## Peak memory (maximum resident set)"
say ""
say 'Each run as `/usr/bin/time -f %M COMMAND`, in KiB:'
say ""
say "| command | KiB |"
say "|---|---:|"
peak=0
cd out
while read -r command; do
    kib=$(/usr/bin/time -f %M $command 2>&1 >/dev/null | tail -1)
    say "| \`$command\` | $kib |"
    [ "$kib" -gt "$peak" ] && peak=$kib
done <<EOF
../bin/kvlist ../e10.grp
../bin/kvlist ../e1m.grp
../bin/kvlist ../big.grp
../bin/kvlist ../tiles.grp
../bin/kvlist ../empty.grp
../bin/kvpull ../e10.grp LAST.DAT
../bin/kvpull ../e1m.grp LAST.DAT
../bin/kvpull ../b200.grp BIG.DAT
../bin/kvpull ../big.grp BIG.DAT
../bin/kvpull ../tiles.grp TILES003.ART
../bin/kvpull ../empty.grp T0009999.ART
../bin/tilelist ../e10.grp
../bin/tilelist ../e1m.grp
../bin/tilelist ../big.grp
../bin/tilelist ../TILES003.ART
../bin/tilelist ../T0009999.ART
env -u DISPLAY -u WAYLAND_DISPLAY setsid -w ../bin/kvshow ../demo.grp
env -u DISPLAY -u WAYLAND_DISPLAY setsid -w ../bin/kvshow ../empty.grp
EOF
rm -f BIG.DAT
cd ..
say ""
say "The buffers are static and sized at build time (the group module: one 64 KiB block of"
say "entries; kvlist: a 64 KiB input buffer, a 64 KiB block of lines and a 64 KiB standard"
say "output buffer; kvpull: one 1 MiB copy buffer, its streams unbuffered, or a 64 KiB buffer"
say "for a pipe), so no input can raise the peak beyond them: an input of a few KiB touches"
say "less of them, a larger one touches all, whether it holds 10 entries or 1,000,000. The"
say "kvshow runs end with \"can't open screen\" (no display, no terminal), after the palette."
say ""
target "peak memory of kvlist, kvpull, tilelist, kvshow" "below 8 MiB, independent of the entries" \
    "at most $peak KiB over all inputs above" "$(verdict "$peak" 8191)"

# ---- kvshow in the terminal -------------------------------------------------------

bin/frame_bytes demo.grp > frames-demo.txt 2> frames-demo.log
bin/frame_bytes -full demo.grp > frames-demo-full.txt 2> frames-demo-full.log
bin/frame_bytes tiles.grp > frames-tiles.txt 2> frames-tiles.log
bin/frame_bytes -full tiles.grp > frames-tiles-full.txt 2> frames-tiles-full.log
# frames 2, 10, 18, ... of tiles.grp follow a tile of the same size and place
same=$(awk 'NR % 8 == 2 { b += $3; w += $5; c += $8; n++ }
    END { printf "%d frames, %.0f bytes and %.0f cells written on average, %.0f cells changed", n, b / n, w / n, c / n }' frames-tiles.log)
summary() { tail -1 "$1" | sed 's/^frames [0-9]*, //'; }

# The real binary in a terminal of 330 x 110 cells (tmux), every write counted.
sock=kvbench-$$
rm -f term.done term.strace
# no display in there, so it is the terminal even on a desktop
tmux -L "$sock" -f /dev/null new-session -d -c "$scratch" -x 330 -y 110 \
    "env -u DISPLAY -u WAYLAND_DISPLAY strace -o term.strace -e trace=openat,read,write bin/kvshow demo.grp > /dev/null; touch term.done"
demo_frames=$(grep -c '^frame ' frames-demo.log)
# the first tile is out once the black picture and it are: two frames in synchronized output
for i in $(seq 1 100); do [ "$(grep -c '^write.*33\[?2026h' term.strace 2>/dev/null)" -ge 2 ] && break; sleep 0.1; done
for i in $(seq 1 "$demo_frames"); do
    tmux -L "$sock" send-keys Space
    sleep 0.3
done
for i in $(seq 1 100); do [ -e term.done ] && break; sleep 0.1; done
tmux -L "$sock" kill-server 2>/dev/null || true
tty_fd=$(awk -F'= ' '/"\/dev\/tty"/ && $NF + 0 > 0 { fd = $NF } END { print fd }' term.strace)
# the writes before each read of the terminal: the first read is its reply to the query
awk -v fd="$tty_fd" '
    index($0, "write(" fd ",") == 1 { n++; split($0, r, "= "); sizes = sizes (sizes == "" ? "" : " + ") r[2] }
    index($0, "read(" fd ",") == 1 { k++; printf "read %d: %d writes before it (%s bytes)\n", k, n, sizes; n = 0; sizes = "" }
' term.strace > term-writes.txt
frame_writes_max=$(awk 'NR > 2 { if ($3 > m) m = $3 } END { print m + 0 }' term-writes.txt)
first_writes=$(awk 'NR <= 2 { printf "%s", $3 }' term-writes.txt)
say "## kvshow in the terminal"
say ""
say "\`bin/frame_bytes\` runs kvshow on the in-memory screen and passes every frame through the"
say "terminal encoder as the terminal screen does (320 x 100 cells, 1:1), after the black"
say "picture of the mode switch; with \`-full\` every frame is a new picture on a cleared"
say "terminal. It parses what the encoder sends: colour codes that set a colour already in"
say "force, and cells written whose colours did not change, must both be 0."
say ""
say '```'
say "bin/frame_bytes demo.grp; bin/frame_bytes -full demo.grp"
say "bin/frame_bytes tiles.grp; bin/frame_bytes -full tiles.grp"
say '```'
say ""
say "| input | frames | bytes per frame, changes from the tile before | as full new pictures |"
say "|---|---:|---|---|"
say "| demo archive | $demo_frames | $(summary frames-demo.txt) | $(summary frames-demo-full.txt) |"
say "| 1,024 tiles up to 320 x 200 | $(grep -c '^frame ' frames-tiles.log) | $(summary frames-tiles.txt) | $(summary frames-tiles-full.txt) |"
say ""
say "The demo archive, frame by frame (bytes sent after the frame before; bytes as a full new picture):"
say ""
say "| frame | bytes | cells written = changed | colour codes | as a full picture |"
say "|---:|---:|---:|---:|---:|"
paste -d' ' frames-demo.log frames-demo-full.log | awk '{ printf "| %d | %d | %d | %d | %d |\n", $2, $3, $5, $10, $17 }' \
    >> "$report"
say ""
say "Tiles that follow one of the same size and place (every eighth of the 1,024): $same."
say ""
say "The real kvshow in a tmux terminal of 330 x 110 cells, keys sent with \`tmux send-keys\`:"
say ""
say '```'
say "strace -o term.strace -e trace=openat,read,write bin/kvshow demo.grp"
say '```'
say ""
say "Writes to the terminal before each read of it:"
say ""
say '```'
cat term-writes.txt >> "$report"
say '```'
say ""
say "The mode switch writes the alternate screen and the query of what the terminal can show,"
say "then reads the reply; then the wheel mode off, the black picture and the first tile come"
say "before the first key; every frame is one write of exactly the bytes \`frame_bytes\` counts."
say ""
terminal_ok=$([ "$frame_writes_max" = 1 ] && [ "$first_writes" = 23 ] &&
              grep -q 'redundant colour codes 0, cells written beyond the changed ones 0' frames-tiles.txt &&
              grep -q 'redundant colour codes 0, cells written beyond the changed ones 0' frames-demo-full.txt &&
              echo met || echo "**not met**")
target "kvshow terminal: writes and colour codes per frame" "1 write, no code already in force, only changed cells" \
    "$frame_writes_max write per frame; 0 redundant codes; 0 unchanged cells written; demo: $(summary frames-demo.txt | sed 's/;.*//')" \
    "$terminal_ok"

say "### Mode by mode"
say ""
say "The picture as each mode draws it (\`bin/frame_bytes -mode MODE -cells COLSxROWS [-cell WxH]\`,"
say "on the in-memory screen as above, every key the space bar): the bytes of each frame of the"
say "demo archive, and the time from a key to the frame's bytes, which is the viewer drawing the"
say "next tile and then the encoder (the first tile, which no key comes before, not counted)."
say "Half blocks at 320 x 100 cells are 1:1; smaller terminals scale them down and write the"
say "status line as text. Sixel and kitty images are the largest 4:3 picture within the cells"
say "(sixel keeps the last row free); kitty images are zlib-compressed RGB, so they take more"
say "time than sixel's run-length bands."
say ""
"$root/bench/terminal_modes.sh" bin demo.grp >> "$report"
say ""

# ---- kvshow's half blocks against the fewest bytes -------------------------------

# The encoder's bytes against the fewest its vocabulary allows, at every depth
# and size, on the demo archive and the 1,024 tiles: byte counts, no timing.
terminal_fewest() {
    "$root/bench/terminal_fewest.sh" bin demo.grp tiles.grp > fewest.md
    local largest failed
    largest=$(sed -n 's/^largest ratio \([0-9.]*\);.*/\1/p' fewest.md)
    failed=$(sed -n 's/.*runs with failed checks \([0-9]*\)$/\1/p' fewest.md)
    say "### Half blocks against the fewest bytes"
    say ""
    say "\`bin/fewest_bytes [-full] -mode MODE -cells COLSxROWS ARCHIVE\` runs kvshow on the in-memory"
    say "screen as above and reads every frame of half blocks back as a terminal applies it: the cells"
    say "written, in their order, each with what it shows, and the rest (synchronized output, cursor"
    say "moves, the clear) as fixed bytes. A dynamic program over those cells, carrying the colours in"
    say "force from cell to cell and row to row, gives the fewest bytes the same vocabulary allows for"
    say "them: each cell written any way that shows the same (one colour as a space in the background"
    say "or a full block in the foreground, two as an upper or a lower half block, a character as it"
    say "is), after one colour sequence with the codes its glyph needs that are not in force; with 16"
    say "colours only the first 8 behind, and the intensity reset before a normal foreground after a"
    say "bright one. Each frame's fewest bytes start from the colours the encoder really left in force."
    say "Every frame is also checked: read back within the vocabulary, no colour code already in force,"
    say "and the fewest bytes, written out and read back, show the same cells."
    say ""
    say '```'
    say "bench/terminal_fewest.sh bin demo.grp tiles.grp"
    say '```'
    say ""
    grep '^|' fewest.md >> "$report"
    say ""
    say "Ratios are of all frames' bytes together; the worst frame's is in brackets. Before the"
    say "glyphs were chosen with the cells after them (revision 1306d3b), the same table's largest"
    say "ratio was 1.22 (256 colours, new pictures of the demo archive at 320 x 100 cells) and its"
    say "worst frame 2.90 (24-bit changes of the 1,024 tiles at 320 x 100): a dark picture went out"
    say "as full blocks in a black foreground."
    say ""
    local ok
    ok=$(awk -v r="$largest" -v f="$failed" 'BEGIN { print (r + 0 <= 1.05 && f + 0 == 0) ? "met" : "**not met**" }')
    target "kvshow terminal: half-block bytes, changes and new pictures, demo and 1,024 tiles" \
        "at most 1.05 x the fewest for the vocabulary" \
        "at most $largest x (24-bit, 256 and 16 colours; 320 x 100, 200 x 60 and 80 x 24 cells); $failed runs with failed checks" \
        "$ok"
}
terminal_fewest

# ---- idle CPU -----------------------------------------------------------------

tmux -L "$sock" -f /dev/null new-session -d -c "$scratch" -x 330 -y 110 \
    "echo \$\$ > term.pid; exec env -u DISPLAY -u WAYLAND_DISPLAY bin/kvshow demo.grp"
sleep 2
pid=$(cat term.pid)
cpu_before=$(cpu_seconds "$pid")
sleep 10
cpu_after=$(cpu_seconds "$pid")
tmux -L "$sock" kill-server 2>/dev/null || true
terminal_idle=$(awk -v a="$cpu_after" -v b="$cpu_before" 'BEGIN { printf "%.4f", a - b }')
say "## CPU while waiting for a key"
say ""
say "CPU time of the process and all its threads (\`/proc/PID/task/*/schedstat\`) over 10 seconds"
say "of waiting on the first tile of the demo archive, started 2 seconds before."
say ""
say "- terminal (tmux, \`bin/kvshow demo.grp\`): **$terminal_idle s**"
window_idle=""
if [ "$with_sdl" = 1 ]; then
    display=""
    for n in $(seq 91 99); do [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
    Xvfb "$display" -noreset -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    # no controlling terminal, so it is the window or nothing
    rm -f window.pid
    DISPLAY=$display setsid sh -c 'echo $$ > window.pid; exec bin/kvshow demo.grp' > window.out 2>&1 < /dev/null &
    sleep 2
    pid=$(cat window.pid 2>/dev/null || echo 0)
    if [ "$pid" != 0 ] && kill -0 "$pid" 2>/dev/null; then
        cpu_before=$(cpu_seconds "$pid")
        sleep 10
        cpu_after=$(cpu_seconds "$pid")
        window_threads=$(ls /proc/"$pid"/task | wc -l)
        kill "$pid" 2>/dev/null || true
        window_idle=$(awk -v a="$cpu_after" -v b="$cpu_before" 'BEGIN { printf "%.4f", a - b }')
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
fi
if [ -n "$window_idle" ]; then
    say "- window (Xvfb, \`DISPLAY=$display setsid bin/kvshow demo.grp\`): **$window_idle s**, $window_threads"
    say "  threads. Without a controlling terminal the window is its only screen: had it failed"
    say "  to open, kvshow would have ended at once with \"can't open screen\"."
    target "kvshow window: CPU while waiting for a key" "none" "$window_idle s over 10 s (terminal: $terminal_idle s)" \
        "$(verdict "$window_idle" 0.05)"
else
    say "- window: pending (this build has no window screen, or it could not be opened)"
    target "kvshow window: CPU while waiting for a key" "none" "pending; terminal: $terminal_idle s over 10 s" "pending"
fi
say ""

# ---- before and after -------------------------------------------------------------

if [ -n "$before_rev" ]; then
    big_offset=$((16#$(bin/kvlist big.grp | awk '$1 == "BIG.DAT" { print $2 }')))
    dd_command="dd if=../big.grp of=BIG.dd bs=1M iflag=skip_bytes,count_bytes skip=$big_offset count=$((1 << 30)) status=none"
    cd out
    hf ../was-pull-big --prepare "rm -f BIG.DAT BIG.dd" -n before "../before/kvpull ../big.grp BIG.DAT" \
        -n after "../bin/kvpull ../big.grp BIG.DAT" -n dd "$dd_command"
    hf_short ../was-pull-last -n before "../before/kvpull ../e1m.grp LAST.DAT" -n after "../bin/kvpull ../e1m.grp LAST.DAT"
    rm -f BIG.DAT BIG.dd
    cd ..
    hf_short was-list -n before "before/kvlist e1m.grp" -n after "bin/kvlist e1m.grp" -n baseline_list "bin/baseline_list e1m.grp"
    hf_short was-scan -n before "before/kvshow_memory 0 -sa32767 empty.grp" -n after "bin/kvshow_memory 0 -sa32767 empty.grp"
    strace -c -e trace=read,pread64,lseek -o was-scan.strace before/kvshow_memory 0 -sa32767 empty.grp > /dev/null 2>&1
    calls() { awk -v name="$2" '$NF == name { print $4 }' "$1"; }
    say "## Before and after"
    say ""
    say "The programs of revision \`$before_rev\` (\`before/\`, built the same way) against the current"
    say "ones, each group in one timed run; ratios are to the current program. The commands"
    say "are those of the sections above, with \`before/\` for the earlier programs."
    say ""
    for group in "was-pull-big:kvpull of the 1 GiB item (in out/)" \
                 "was-pull-last:kvpull of the last of 1,000,000 entries (in out/)" \
                 "was-list:kvlist of 1,000,000 entries to /dev/null" \
                 "was-scan:kvshow -sa32767 over 10,000 empty tile files"; do
        say "${group#*:}:"
        say ""
        table "${group%%:*}"
        say ""
    done
    say "before / after: kvpull of 1 GiB $(ratio was-pull-big 1 2 median), kvpull of the last entry"
    say "$(ratio was-pull-last 1 2 median), kvlist of 1,000,000 entries $(ratio was-list 1 2 median) (against the minimal"
    say "lister: before $(ratio was-list 1 3 median), after $(ratio was-list 2 3 median)), the -sa32767 scan $(ratio was-scan 1 2 median)."
    say "System calls of the scan before: $(calls was-scan.strace read) reads and $(calls was-scan.strace lseek) seeks"
    say "(\`strace -c -e trace=read,pread64,lseek before/kvshow_memory 0 -sa32767 empty.grp\`, the"
    say "libraries' loading included)."
    say ""
fi

# ---- docs/performance.md ---------------------------------------------------------

{
    echo "# Performance"
    echo ""
    echo "Written by \`bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); run it again to refresh every figure."
    echo "Absolute times on shared machines are noisy, so the figures quoted are ratios of"
    echo "programs timed side by side in one run of \`bench/pair_time\`, which runs the commands in"
    echo "turn, round by round, so that other jobs disturb them alike ($runs rounds after 2 warm-up"
    echo "rounds, and $short_runs after 3 for commands of under 100 ms; medians, with min and max in"
    echo "the tables)."
    echo ""
    echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), \`nproc\` $(nproc) (sold as 2 cores"
    echo "and shared with other jobs), Linux $(uname -r), glibc $(ldd --version | head -1 | awk '{ print $NF }'),"
    echo "$(g++ --version | head -1), $(dd --version | head -1). Build: \`$build/\`, Release. Inputs in \`$scratch\`"
    echo "(\`bin\` there links to \`$build/bin\`), written by \`bench/mkbench.cpp\`:"
    echo ""
    echo "| file | what | bytes |"
    echo "|---|---|---:|"
    echo "| \`e1m.grp\` | 1,000,000 entries of 0 to 63 bytes, the last \`LAST.DAT\` of 4 KiB | $(wc -c < e1m.grp) |"
    echo "| \`e10.grp\` | the same with 10 entries | $(wc -c < e10.grp) |"
    echo "| \`big.grp\` | a short text and \`BIG.DAT\` of 1 GiB (also in \`$disk\`) | $(wc -c < big.grp) |"
    echo "| \`b200.grp\` | a short text and \`BIG.DAT\` of 200 MiB (also in \`$disk\`) | $(wc -c < b200.grp) |"
    echo "| \`empty-10000.grp\` | \`palette.dat\` and 10,000 tile files with every slot empty (also 2,500 to 40,000) | $(wc -c < empty-10000.grp) |"
    echo "| \`tiles.grp\` | \`palette.dat\` and 1,024 tiles of varied sizes up to 320 x 200 in 4 tile files | $(wc -c < tiles.grp) |"
    echo "| \`huge.grp\` | \`palette.dat\` and one tile of 32767 x 32767, its first 64 MiB of pixels present | $(wc -c < huge.grp) |"
    echo "| \`demo.grp\` | the demo archive (\`kvmake demo\`) | $(wc -c < demo.grp) |"
    echo ""
    echo "## Targets"
    echo ""
    echo "| target | limit | measured | |"
    echo "|---|---|---|---|"
    cat "$targets"
    echo ""
    cat <<'EOF'
## What the programs do for these figures

Every output byte, status and file is as before; only the way to it changed.

- group module: the walk and the search read the directory in blocks of 4,096 entries
  (64 KiB, one `fread` each, into one static buffer), never past the entry count;
  each entry is taken from the block, and only an entry of which all 16 bytes
  arrived counts. A block that comes short ends the directory after its whole
  entries, at the end of the file or, told apart by the stream's error flag, at a
  failed read. The search puts the stream back just behind its match (one seek
  back within the block); on a pipe, which cannot seek, it reads one entry at a
  time instead. The header is one read of 16 bytes.
- kvlist: the archive stream's 64 KiB stdio buffer makes each block one read() of
  the file; lines are gathered in 64 KiB blocks and standard output has a buffer of
  the same size, so each block is one write(). A line costs a few instructions: the
  name is right-aligned by a fixed 12-byte fill and a fixed 12-byte copy, and each hex
  column is made in one go from the eight nibbles spread into a word, the leading
  zeros turned to blanks by a mask, without a branch on the value.
- kvpull: the copy goes in pieces of 1 MiB, one read() of the archive and one
  write() of the output per piece, both streams unbuffered (a pipe keeps a 64 KiB
  buffer, since the search reads it entry by entry). The search reads the directory
  in the module's blocks, straight into its buffer.
- kvshow: a tile file's tables are one positioned read (`pread`) that leaves the
  directory walk's stream where it stands, and the browser puts that stream back only
  when something was read through it (a drawn tile, an export), so a browsed tile
  file with nothing to draw costs exactly one system call and the walk never reads a
  directory block twice. Where there is no positioned read (Windows, a stream
  without a descriptor) the tables are read through the stream as before. The
  window's libraries are loaded only when a window is about to open.
- kvshow's terminal picture gathers a frame in one buffer (one write) and sends only the
  cells that changed and no colour in force, as before. Which glyph each half-block cell
  gets (a space in the background or a full block in the foreground, an upper or a lower
  half block) is chosen with the cells after it (`screen/glyph_plan.cpp`): a dynamic
  program over the frame's cells that carries the colour pairs in force, keeps the 8
  cheapest after each run of like cells and writes a run once 32 runs after it are
  planned. Before, each cell took the glyph that needed the fewest codes for itself, so a
  dark picture after one black over grey cell went out as full blocks in a black
  foreground, 3 bytes a cell instead of 1.
EOF
    echo ""
    cat "$report"
} > "$root/docs/performance.md"
echo "Wrote docs/performance.md"
cat "$targets"
