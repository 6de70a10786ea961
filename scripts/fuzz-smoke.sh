#!/usr/bin/env bash
# Builds every fuzz target with clang (AddressSanitizer and UBSan) and runs each for
# a bounded time. Set FUZZ_SECONDS to change the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
seconds="${FUZZ_SECONDS:-30}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_FUZZ=ON
cmake --build build-fuzz --target fuzz_all -j"$jobs"

shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }

# Known leaks of the decoder libraries on damaged input (see the file).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:${LSAN_OPTIONS:-}"

pids=()
for t in "${targets[@]}"; do
    name="$(basename "$t")"
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    nice -n 10 "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        "${args[@]}" > "build-fuzz/$name.log" 2>&1 &
    pids+=("$!:$name")
done

failed=0
for entry in "${pids[@]}"; do
    pid="${entry%%:*}"; name="${entry#*:}"
    if wait "$pid"; then
        echo "fuzz $name: clean"
    else
        echo "fuzz $name: FAILED"; tail -n 60 "build-fuzz/$name.log"; failed=1
    fi
done
exit "$failed"
