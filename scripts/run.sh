#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Tavolin_Standalone -j"$(nproc)"
exec build/Tavolin_artefacts/Release/Standalone/Tavolin "$@"
