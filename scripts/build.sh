#!/usr/bin/env bash
# Configures (once) and builds Emberwatch in ./build with clang, warnings as
# errors: the given targets, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ]; then
  CXX=clang++ cmake -S . -B build -G Ninja -DEMBERWATCH_WERROR=ON
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build -j "$(nproc)" "${targets[@]}"
