#!/usr/bin/env bash
# Installs what the benchmarks need beyond the build's packages
# (scripts/install-deps.sh): the WebKitGTK window that
# emberwatch_event_page_bench measures beside the event-page dialog (run by
# Debian's Python with its GObject bindings), and perf, which shows where a
# measured process spends its time. CI runs no benchmark and installs none.
set -euo pipefail

packages=(python3 python3-gi gir1.2-webkit2-4.1 linux-perf)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
