#!/usr/bin/env bash
# Sets everything up (packages, build), starts the local services and runs
# Emberwatch against them; the services stop when Emberwatch ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh emberwatch emberwatch-services

data_dir="${EMBERWATCH_SERVICES_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/emberwatch-services}"
mkdir -p "$data_dir"
log="$data_dir/services.log"
build/services/emberwatch-services --data-dir "$data_dir" >"$log" 2>&1 &
services=$!
trap 'kill "$services" 2>/dev/null; wait "$services" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q "serving on" "$log" && break
  kill -0 "$services" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q "serving on" "$log" || { echo "the local services did not start; see $log" >&2; exit 1; }

export EMBERWATCH_CA_FILE="${EMBERWATCH_CA_FILE:-$data_dir/ca.pem}"
build/src/app/emberwatch
