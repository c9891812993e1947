#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz, runs every
# corpus file through its target once as a regression input, then fuzzes every
# target for SECONDS (default 30), several at a time. Fails on any crash,
# leak, hang or memory blow-up, and names the input that caused it.
#
#   fuzz/run.sh          about 30 s per target
#   fuzz/run.sh 600      ten minutes per target
#
# New interesting inputs collect in build-fuzz/work/<target> and are reused by
# later runs; crashes land in build-fuzz/crashes/.
set -eu
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

targets="group kvlist kvpull tilelist kvshow kvexport terminal"
build=build-fuzz

# One target's bounded run; used through xargs below.
if [ "${1:-}" = "--fuzz-one" ]; then
    t=$2 seconds=$3
    max_len=16384
    [ "$t" = tilelist ] && max_len=4096  # it reads 2064 bytes and no more
    mkdir -p "$build/work/$t" "$build/crashes"
    # through a pipe: the kvshow target limits the size of files it writes
    # while a run goes on, and standard error must not be one of them
    { "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
          "$build/work/$t" "fuzz/corpus/$t" "$build/seeds/$t" 2>&1
      echo $? > "$build/logs/$t.status"; } | cat > "$build/logs/$t.log"
    status=$(cat "$build/logs/$t.status")
    if [ "$status" != 0 ]; then
        echo "fuzz: $t FAILED (status $status); the end of $build/logs/$t.log:"
        grep -v '^    #[0-9]' "$build/logs/$t.log" | tail -n 25
        exit 1
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
    final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$build/logs/$t.log" | tail -n 1 |
            sed 's/^#[0-9]*[[:space:]]*DONE *//')
    echo "fuzz: $t ok: $execs runs; $final"
    exit 0
fi

seconds=${1:-30}
case $seconds in
    ''|*[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;;
esac
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is missing (tools/deps.sh test installs it)" >&2
    exit 2
fi

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4  # leave the rest of a shared machine alone

# KV_WERROR=ON in the environment (run-tests.sh sets it): clang's warnings are errors
CC=clang CXX=clang++ cmake -S . -B "$build" -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_WITH_SDL=OFF \
    -DKV_WERROR="${KV_WERROR:-OFF}"
cmake --build "$build" -j"$(nproc)" --target fuzz_all

# Seeds from our generator, afresh: the small shapes (as kept in fuzz/corpus)
# and the demo archive, which is too large to keep in the tree.
rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/logs"
"$build/bin/fuzz_seeds" "$build/seeds"
"$build/bin/fuzz_seeds" --demo "$build/seeds"
mkdir -p "$build/seeds/terminal"  # its seeds are the replies and keys kept in fuzz/corpus/terminal

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

for t in $targets; do
    if ! "$build/bin/${t}_fuzz" -runs=0 "fuzz/corpus/$t" "$build/seeds/$t" \
            > "$build/logs/$t.regression.log" 2>&1; then
        echo "fuzz: $t fails on a corpus input:"
        grep -v '^    #[0-9]' "$build/logs/$t.regression.log" | tail -n 25
        exit 1
    fi
    echo "fuzz: $t: every corpus input passes"
done

echo "fuzz: $seconds s per target, $jobs at a time"
if ! printf '%s\n' $targets | xargs -P "$jobs" -I{} "$self" --fuzz-one {} "$seconds"; then
    echo "fuzz: a target failed. Keep its input (build-fuzz/crashes/) in fuzz/corpus/<target>/"
    echo "fuzz: and fix the bug; the corpus runs as regression inputs from then on."
    exit 1
fi
