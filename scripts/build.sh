#!/usr/bin/env bash
# Configures (once) and builds Emberwatch with clang, warnings as errors: the
# given targets, or everything.
#   (default)   ./build, the tests' build (optimised, with debug information)
#   --release   ./build-release, the program as players run it: Release,
#               optimised at link time (ThinLTO with lld)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
options=()
targets=()
for argument in "$@"; do
  case "$argument" in
    --release)
      dir=build-release
      options=(-DCMAKE_BUILD_TYPE=Release -DEMBERWATCH_LTO=ON)
      ;;
    *) targets+=(--target "$argument") ;;
  esac
done
if [ ! -f "$dir/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$dir" -G Ninja -DEMBERWATCH_WERROR=ON "${options[@]}"
fi
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
