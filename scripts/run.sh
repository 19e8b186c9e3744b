#!/usr/bin/env bash
# Installs what is missing, builds, and starts Moraine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/bin/moraine ]; then
  exec build/bin/moraine "$@"
fi
echo "[run] built the vault libraries and tools into build/; the desktop program is not part of this build yet"
ls build/bin
