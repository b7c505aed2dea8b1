#!/usr/bin/env bash
# Sets everything up (packages, build) and runs Emberwatch on its defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
exec build/src/app/emberwatch
