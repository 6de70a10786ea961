#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tests, benchmarks) and runs
# every test; then builds the fuzzers with clang and gives each a short run.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

# GUI tests render components, so the whole suite runs under a virtual display.
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

bash scripts/sanitize.sh

bash scripts/fuzz-smoke.sh
