#!/usr/bin/env bash
# Runs the real-server stage: zelk against nginx, apache2, squid and tinyproxy started from
# their own configurations, inside private namespaces (tests/real/namespace.sh:
# only loopback, a private /etc/hosts, nothing left running afterwards).
# Skips, saying why, only when unshare or a server is missing.
# Usage: tests/real/run.sh [path/to/zelk] [pytest options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
zelk=$(realpath "${1:-build/src/zelk}")
shift || true
export ZELK_BIN=$zelk
status=0
tests/real/namespace.sh /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/real "$@" || status=$?
# 77: skipped, and the last line printed says why.
[[ $status -eq 77 ]] && exit 0
exit "$status"
