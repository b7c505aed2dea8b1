#!/usr/bin/env bash
# Configures (once) and builds Emberwatch in ./build with clang, warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ]; then
  CXX=clang++ cmake -S . -B build -G Ninja -DEMBERWATCH_WERROR=ON "$@"
fi
cmake --build build -j "$(nproc)"
