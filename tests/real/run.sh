#!/usr/bin/env bash
# Runs the real-server stage: zelk against nginx, squid and tinyproxy started from
# their own configurations, inside private mount, network and process namespaces
# (only loopback, a private /etc/hosts, nothing left running afterwards).
# Skips, saying why, only when unshare or a server is missing.
# Usage: tests/real/run.sh [path/to/zelk] [pytest options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
zelk=$(realpath "${1:-build/src/zelk}")
shift || true

skip() { echo "real servers: SKIPPED: $*"; exit 0; }
PATH=$PATH:/usr/sbin:/sbin
for tool in unshare nginx squid tinyproxy ip mount; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
unshare "${as_root[@]}" --mount --net true 2>/dev/null ||
  skip "this system does not allow private mount and network namespaces (unshare)"

hosts=$(mktemp)
chmod 644 "$hosts"  # read by the servers' unprivileged workers too
trap 'rm -f "$hosts"' EXIT
export ZELK_BIN=$zelk ZELK_REAL_HOSTS=$hosts ZELK_REAL_NAMESPACE=1
# With its own process namespace, every server dies with the stage at the latest.
unshare "${as_root[@]}" --mount --net --pid --fork --mount-proc -- bash -c '
  set -e
  ip link set lo up
  mount --bind "$ZELK_REAL_HOSTS" /etc/hosts
  exec /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/real "$@"' real "$@"
