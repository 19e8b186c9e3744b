#!/usr/bin/env bash
# Configures and builds every target into build/ (executables in build/bin/), then
# the fuzz targets, which need clang and a build of their own in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${MOR_BUILD_TYPE:-RelWithDebInfo}"
# Debug sections are kept compressed: the two build trees stay a few GB smaller.
compress=(-DCMAKE_C_FLAGS=-gz -DCMAKE_CXX_FLAGS=-gz -DCMAKE_EXE_LINKER_FLAGS=-gz)
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${compress[@]}"
fi
cmake --build build --parallel "$(nproc)"
if [ ! -f build/fuzz/build.ninja ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOR_FUZZ=ON "${compress[@]}" \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19
fi
cmake --build build/fuzz --parallel "$(nproc)" --target fuzz_targets
