#!/usr/bin/env bash
# Sets everything up and runs every test: unit and end-to-end tests, and a
# short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
