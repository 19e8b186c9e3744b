#!/usr/bin/env bash
# Formats with .clang-format only the C++ lines a change touches, never whole files.
#
#   scripts/format-changed.sh                 the lines changed since the last commit
#   scripts/format-changed.sh main            the lines this branch changed since it left main
#   scripts/format-changed.sh --diff [main]   prints what it would change, changes nothing
#
# The tests never run it: formatting is the author's step before a commit. A table
# written as one braced list is one statement, so a changed row can rewrap the whole
# list: look at --diff first, and wrap such a row by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without --diff the working files are changed in place, staged or not.
args=(--force)
if [ "${1:-}" = "--diff" ]; then
  args=(--diff)
  shift
fi
base=HEAD
if [ -n "${1:-}" ]; then
  base=$(git merge-base "$1" HEAD)
fi
exec git-clang-format-19 --binary clang-format-19 --extensions cc,h "${args[@]}" "$base" -- core embed knowledge app bench fuzz
