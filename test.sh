#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTATION_SANITIZE=ON -DSTATION_TESTS=ON -DSTATION_BENCH=ON
cmake --build build -j "$jobs"

export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$jobs" --timeout 300
