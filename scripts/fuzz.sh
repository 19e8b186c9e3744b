#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/), each on its seed corpus in fuzz/corpus/<target>/
# plus the corpus it has grown in build/fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [TARGET] [SECONDS]   one target, or all by default, SECONDS each (default 60)
#   scripts/fuzz.sh --ci                 every target 20 s at once; fails when any finds a fault
#
# What a target finds (a crash, a leak, a hang) is kept in build/fuzz/findings/<target>/;
# a crash worth keeping goes into the target's seed corpus and, where it shows a fault of
# a behaviour, into a test beside the module.
set -euo pipefail
cd "$(dirname "$0")/.."

# Decoding big images is slow under the sanitizers (a 74-byte GIF can ask for a 25-megapixel
# canvas, within the thumbnails' pixel limit); in CI these targets run their seeds only.
seeds_only_in_ci=(fuzz_thumbnail)
targets=(fuzz_host_line fuzz_command_args fuzz_device_settings fuzz_model_files fuzz_checkpoint_snapshot fuzz_thumbnail
  fuzz_address fuzz_provider_error fuzz_event_stream fuzz_mcp_args fuzz_pipe_request fuzz_relay_message)
ci=false
seconds=60
if [ "${1:-}" = "--ci" ]; then
  ci=true
  seconds=20
elif [ -n "${1:-}" ]; then
  targets=("$1")
  seconds="${2:-60}"
fi

missing=false
for t in "${targets[@]}"; do [ -x "build/bin/$t" ] || missing=true; done
if $missing; then
  scripts/build.sh
fi

symbolizer=/usr/lib/llvm-19/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export MOR_FUZZ_TMP="$scratch"

run_one() {
  local t=$1 seeds="fuzz/corpus/${1#fuzz_}" grown="build/fuzz/corpus/$1" found="build/fuzz/findings/$1"
  mkdir -p "$grown" "$found"
  if $ci; then grown="$scratch/corpus-$t"; mkdir -p "$grown"; fi
  local budget=(-max_total_time="$seconds")
  if $ci && [[ " ${seeds_only_in_ci[*]} " == *" $t "* ]]; then budget=(-runs=0); fi
  "build/bin/$t" "$grown" "$seeds" "${budget[@]}" -max_len=8192 -timeout=120 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$found/" >"$scratch/$t.log" 2>&1
}

failed=()
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$scratch/$t.log" | grep -oE '[0-9]+$' || echo "?")
    cov=$(grep -oE 'cov: [0-9]+' "$scratch/$t.log" | tail -1 || true)
    echo "[fuzz] $t: clean, $runs runs, $cov"
  else
    failed+=("$t")
    echo "[fuzz] $t FOUND A FAULT (kept in build/fuzz/findings/$t/):"
    # The sanitizer's report, not the lines that name each newly covered function.
    grep -vE "^(INFO|#[0-9]|[[:space:]]*NEW_FUNC)" "$scratch/$t.log" | cut -c1-400 | head -80
  fi
done
[ "${#failed[@]}" -eq 0 ]
