#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a bounded time each.
# usage: fuzz.sh <folder of fuzz_* programs> <seconds per target>
# Seed inputs come from <package>/fuzz/corpus/<name>/ when present; new inputs stay in the build
# folder. A crash stops the run with the fuzzer's report and the crashing input's path.
set -euo pipefail
dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$dir"/fuzz_*)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz: no fuzz targets in $dir" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  work="$dir/corpus/$name"
  mkdir -p "$work" "$dir/crashes"
  seeds=()
  for seed in "$root"/*/fuzz/corpus/"$name"; do
    [[ -d "$seed" ]] && seeds+=("$seed")
  done
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$dir/crashes/$name-" "$work" "${seeds[@]}" 2> "$dir/$name.log" || {
      tail -n 60 "$dir/$name.log" >&2
      echo "fuzz: $name failed; see $dir/$name.log" >&2
      exit 1
    }
  grep -E '^#[0-9]+.*DONE' "$dir/$name.log" | tail -n 1 || true
done
