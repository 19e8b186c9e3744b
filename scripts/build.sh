#!/usr/bin/env bash
# Configures and builds every target into build/ (executables in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${MOR_BUILD_TYPE:-RelWithDebInfo}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
fi
cmake --build build --parallel "$(nproc)"
