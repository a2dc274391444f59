#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan and runs each for SECONDS,
# starting from its seed corpus (new inputs go to a scratch copy, not into the repository).
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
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
for t in $targets; do
    work="$build/corpus-$t"
    mkdir -p "$work"
    echo "== fuzz_$t for ${seconds}s"
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=30 \
        -artifact_prefix="$build/crash-$t-" "$work" "fuzz/corpus/$t" 2>&1 | tail -n 3
done
