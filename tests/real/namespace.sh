#!/usr/bin/env bash
# Runs a command inside private mount, network and process namespaces made for the
# real-server lab (tests/real/lab.py): loopback is up and alone, /etc/hosts is a
# fresh file of ours that the lab rewrites, and every process still running when
# the command ends dies with the namespace. Exits 77, saying why on its last line,
# where this system cannot make such namespaces or lacks a server.
# Usage: tests/real/namespace.sh command [args...]
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin
for tool in unshare nginx apache2 squid tinyproxy ip mount; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
unshare "${as_root[@]}" --mount --net true 2>/dev/null ||
  { echo "skipped: this system does not allow private mount and network namespaces (unshare)"; exit 77; }

hosts=$(mktemp)
chmod 644 "$hosts"  # read by the servers' unprivileged workers too
trap 'rm -f "$hosts"' EXIT
export ZELK_REAL_HOSTS=$hosts ZELK_REAL_NAMESPACE=1
unshare "${as_root[@]}" --mount --net --pid --fork --mount-proc -- bash -c '
  set -e
  ip link set lo up
  mount --bind "$ZELK_REAL_HOSTS" /etc/hosts
  exec "$@"' namespace "$@"
