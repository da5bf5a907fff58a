#!/usr/bin/env bash
# Formats the C++ sources that git tracks by the checked-in .clang-format.
# Usage: scripts/format.sh            rewrite the files in place
#        scripts/format.sh --check    change nothing; list what differs and fail if anything does
# Formatting differs between clang-format versions: this uses version 14 (Debian's
# clang-format-14, which scripts/setup.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
format=clang-format-14
mapfile -t files < <(git ls-files '*.cpp' '*.h')
case "${1:-}" in
  --check) exec "$format" --style=file --dry-run --Werror "${files[@]}" ;;
  "") exec "$format" --style=file -i "${files[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
