#!/usr/bin/env bash
# Sets everything up (packages, build) and runs Emberwatch on its defaults:
# like an installed copy, it starts its local services itself (from the
# build tree) and they end with it.
#   --with-test-game   also opens a stand-in game window, so the overlay
#                      shows without the game
set -euo pipefail
cd "$(dirname "$0")/.."

with_test_game=false
for argument in "$@"; do
  case "$argument" in
    --with-test-game) with_test_game=true ;;
    *) echo "usage: scripts/run.sh [--with-test-game]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
scripts/build.sh --release emberwatch emberwatch-services emberwatch-test-game

if $with_test_game; then
  build-release/tools/emberwatch-test-game >/dev/null &
  game=$!
  trap 'kill "$game" 2>/dev/null; wait "$game" 2>/dev/null || true' EXIT
fi
build-release/src/app/emberwatch
