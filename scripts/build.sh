#!/usr/bin/env bash
# Configures and builds every target into build/ (executables in build/bin/), then
# the fuzz targets, which need clang and a build of their own in build/fuzz, and
# the module tests under the sanitizers, in build/asan and build/tsan.
# MOR_JOBS sets how many compile jobs run at once (default: one a processor).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${MOR_BUILD_TYPE:-RelWithDebInfo}"
jobs="${MOR_JOBS:-$(nproc)}"
# Debug sections are kept compressed: the build trees stay a few GB smaller.
compress=(-DCMAKE_C_FLAGS=-gz -DCMAKE_CXX_FLAGS=-gz -DCMAKE_EXE_LINKER_FLAGS=-gz)
clang=(-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19)
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${compress[@]}"
fi
cmake --build build --parallel "$jobs"
if [ ! -f build/fuzz/build.ninja ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOR_FUZZ=ON "${compress[@]}" "${clang[@]}"
fi
cmake --build build/fuzz --parallel "$jobs" --target fuzz_targets
for sanitizer in address thread; do
  tree="build/${sanitizer:0:1}san"
  if [ ! -f "$tree/build.ninja" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOR_SANITIZE="$sanitizer" \
      "${compress[@]}" "${clang[@]}"
  fi
  cmake --build "$tree" --parallel "$jobs" --target sanitized_tests
done
