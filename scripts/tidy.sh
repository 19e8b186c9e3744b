#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of core/, embed/, knowledge/ and
# app/commands/ with the build's compile_commands.json, and fails on any finding.
# The tests run it as the clang_tidy test.
#
#   scripts/tidy.sh [BUILD_DIR] [FILE_REGEX]   every source of those folders, or only
#                                              those whose path FILE_REGEX matches
#   MOR_TIDY_JOBS=N scripts/tidy.sh            N files at once (default: every processor)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
only="${2:-}"

# This folder's path as a regular expression: our own files, not the build's
# generated ones nor the system's headers.
root=$(pwd | sed 's/[][\.*^$()+?{}|]/\\&/g')
ours="^$root/(core|embed|knowledge|app/commands)/"

started=$(date +%s)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-19 -p "$build" -j "${MOR_TIDY_JOBS:-$(nproc)}" -quiet \
  -header-filter "$ours" -exclude-header-filter "^$root/build" -source-filter ".*$only" "$ours" \
  >"$log" 2>&1 || status=$?
files=$(sed -nE 's/^Running clang-tidy for ([0-9]+) files.*/\1/p' "$log")
seconds=$(($(date +%s) - started))
if [ "${files:-0}" -eq 0 ]; then
  echo "[tidy] no source file matches" >&2
  exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "[tidy] $files files clean in $seconds s"
  exit 0
fi
# Each finding once (a header's are repeated for every file that includes it),
# without the progress lines and counts.
python3 - "$log" <<'EOF'
import re, sys
finding = re.compile(r"^\S+:\d+:\d+: (error|warning|note): ")
noise = re.compile(r"^(\[ *\d+/\d+\]|Running clang-tidy for|\d+ (warnings?|errors?)( and \d+ errors?)? (generated|treated as errors)"
                   r"|Suppressed \d+ warnings|Use -header-filter)")
seen, block = set(), []
def flush():
    text = "\n".join(block).rstrip()
    if text and text not in seen:
        seen.add(text)
        print(text)
    block.clear()
for line in open(sys.argv[1], errors="replace").read().splitlines():
    if noise.match(line) or not line.strip():
        flush()
    elif finding.match(line) and not line.split(": ")[1].startswith("note"):
        flush()
        block.append(line)
    else:
        block.append(line)
flush()
EOF
echo "[tidy] clang-tidy failed on ${files} files ($seconds s): mend each finding, or suppress it where it stands with its reason (.clang-tidy says how)"
exit 1
