#!/usr/bin/env bash
# Sets everything up (packages, build), starts the local services and runs
# Emberwatch against them; the services stop when Emberwatch ends.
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
scripts/build.sh emberwatch emberwatch-services emberwatch-test-game

data_dir="${EMBERWATCH_SERVICES_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/emberwatch-services}"
mkdir -p "$data_dir"
log="$data_dir/services.log"
build/services/emberwatch-services --data-dir "$data_dir" >"$log" 2>&1 &
services=$!
children=("$services")
trap 'kill "${children[@]}" 2>/dev/null; wait "${children[@]}" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q "serving on" "$log" && break
  kill -0 "$services" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q "serving on" "$log" || { echo "the local services did not start; see $log" >&2; exit 1; }

export EMBERWATCH_CA_FILE="${EMBERWATCH_CA_FILE:-$data_dir/ca.pem}"
export EMBERWATCH_UPDATE_TRUST="${EMBERWATCH_UPDATE_TRUST:-$data_dir/publisher.pem}"
if $with_test_game; then
  build/tools/emberwatch-test-game >/dev/null &
  children+=("$!")
fi
build/src/app/emberwatch
