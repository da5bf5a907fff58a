#!/usr/bin/env bash
# Start-up of the armhf build under qemu-user against a bare ARM program.
# Usage: bench/startup-arm.sh [path/to/armhf/zelk]   (default: build-arm/src/zelk)
exec "$(dirname "$0")/startup.sh" --arm "$@"
