#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan and runs every target for SECONDS,
# all at once, at most JOBS of them at a time (one process each), starting from its seed corpus;
# new inputs go to a scratch folder, not into the repository. A target goes on past a crash, a
# timeout or a lack of memory to the end of its time, and keeps each such input beside its log.
# Prints for each target its runs, runs a second and findings.
#   scripts/fuzz.sh [BUILD [SECONDS [JOBS]]]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-9}
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null || ! dpkg-query -W libclang-rt-14-dev >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y --no-install-recommends clang libclang-rt-14-dev
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRASTO_FUZZ=ON -DRASTO_SANITIZE=ON -DRASTO_GUI=OFF -DRASTO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
targets=$(cd fuzz/corpus && ls)
cmake --build "$build" -j "$(nproc)" --target $(for t in $targets; do echo "fuzz_$t"; done)

run_one() {
    local build=$1 seconds=$2 t=$3
    local work="$build/run-$t"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/found"
    "$build/fuzz/fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
        -artifact_prefix="$work/found/" "$work/corpus" "fuzz/corpus/$t" >"$work/log" 2>&1 || true
}
export -f run_one
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ "$build" "$seconds" {}

# The last line of a forked run holds its totals.
for t in $targets; do
    last=$(grep -E '^#[0-9]+: ' "$build/run-$t/log" | tail -n 1)
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    time=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"$last")
    found=$(sed -E 's/.*oom\/timeout\/crash: ([0-9\/]+).*/\1/' <<<"$last")
    echo "fuzz_$t: $runs runs in ${time}s, $((runs / (time > 0 ? time : 1))) a second," \
        "out of memory/timeouts/crashes $found (inputs in $build/run-$t/found)"
done
