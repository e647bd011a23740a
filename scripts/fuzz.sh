#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a bounded time each, several side by side.
# usage: fuzz.sh <folder of fuzz_* programs> <seconds per target>
#   FUZZ_JOBS    targets run at once (default: half the processors)
#   FUZZ_ONLY    a space-separated list of target names to run instead of all
#   FUZZ_KEEP_CORPUS=1  start from the inputs earlier runs found as well as the seeds
#
# Seed inputs come from <package>/fuzz/corpus/<name>/ when present; new inputs stay in the build
# folder (<folder>/corpus/<name>/, emptied at the start unless FUZZ_KEEP_CORPUS=1: reading back
# megabytes of earlier finds would take a short run's whole time), each target's output in
# <folder>/logs/<name>.log and a failing input in <folder>/crashes/. Every target runs its full
# time even when another fails; at the end the report of each failed target is printed and the
# run fails.
#
# Limits, for inputs of up to 1 MiB (the house budget is 64 MiB + 64 x the input, so 128 MiB for
# the largest input):
#   -malloc_limit_mb=256   any single allocation above twice that budget is a failure: no reader
#                          needs one (a vector growing towards the budget asks for at most 2x).
#   -rss_limit_mb=2048     the whole process: AddressSanitizer's quarantine (256 MiB) and shadow,
#                          libFuzzer's in-memory corpus of inputs up to 1 MiB, and the reader's
#                          budget fit well below it; a reader that amplifies its input by hundreds
#                          of times does not.
#   -timeout=10            one input may take at most 10 s, sanitizers included.
# Finer than both, every target checks the budget itself for each input (testkit/meter/
# fuzz_budget.cpp): the allocation that takes the bytes live past it is the failure.
# Readers of whole files get -max_len of 1 MiB and -len_control=0, so that inputs reach the sizes
# of the seeds (256 KiB and more) from the first second rather than after libFuzzer's slow growth;
# targets over a small slice of a file keep the length their harness reads (see `part` below).
set -euo pipefail
dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
procs=$(nproc 2> /dev/null || echo 2)
jobs=${FUZZ_JOBS:-$(((procs + 1) / 2))}
((jobs >= 1)) || jobs=1

# Targets that read a bounded slice, with the longest input their harness looks at.
declare -A part=(
  [script_decode]=4096      # bytecode mapped as one segment, at most 4 KiB
  [gait_interpreter]=12608  # words of the 0x3140-byte constructing block
  [vif]=65536               # relocations and one upload chain's data
  [snapshot]=65536          # a world snapshot, at most one datagram
  [ai_state]=65536          # the AI state's blob inside a snapshot
  [replays]=16384           # the instant replays' encoding beside a snapshot
  [brevanto_sequence]=4096  # the staged sequence's encoding inside a snapshot
  [brevanto_variety]=4096   # the staged variant memory's encoding
)

# Targets that read the same kind of file as others, and the others whose seeds they share.
declare -A also=(
  [move_names]=executable
  [finishers]=executable
  [move_scripts]=executable
  [ordinary]=executable
  [qwml_object]="qwml_model anim_bank"
)

shopt -s nullglob
targets=()
if [[ -n ${FUZZ_ONLY:-} ]]; then
  for name in $FUZZ_ONLY; do targets+=("$dir/fuzz_$name"); done
else
  targets=("$dir"/fuzz_*)
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz: no fuzz targets in $dir" >&2
  exit 1
fi
mkdir -p "$dir/crashes" "$dir/logs"

run_one() {
  local target=$1 name=$2
  local work="$dir/corpus/$name" log="$dir/logs/$name.log"
  [[ ${FUZZ_KEEP_CORPUS:-0} == 1 ]] || rm -rf "$work"
  mkdir -p "$work"
  local seeds=() kind
  for kind in "$name" ${also[$name]:-}; do
    for seed in "$root"/*/fuzz/corpus/"$kind"; do
      [[ -d "$seed" ]] && seeds+=("$seed")
    done
  done
  local length=(-max_len=1048576 -len_control=0)
  [[ -n ${part[$name]:-} ]] && length=(-max_len="${part[$name]}")
  local status=0
  "$target" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=2048 \
    "${length[@]}" -print_final_stats=1 -artifact_prefix="$dir/crashes/$name-" \
    "$work" "${seeds[@]}" > "$log" 2>&1 || status=$?
  echo "$status" > "$dir/logs/$name.status"
}

# The report of a failed run: from the first line of the sanitizer's or libFuzzer's report to the
# end of the log (at most 200 lines), or the log's last 60 lines when no report line is found.
report() {
  local log=$1
  local first
  first=$(grep -n -m 1 -E '^==[0-9]+==|ERROR: libFuzzer|ALARM: working on the last Unit|runtime error:|deadly signal' "$log" |
    cut -d: -f1 || true)
  if [[ -n $first ]]; then
    tail -n +"$first" "$log" | head -n 200
  else
    tail -n 60 "$log"
  fi
}

started=$(date +%s)
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
names=()
for target in "${targets[@]}"; do
  if [[ ! -x $target ]]; then
    echo "fuzz: no target $target" >&2
    exit 1
  fi
  name=$(basename "$target")
  name=${name#fuzz_}
  names+=("$name")
  rm -f "$dir/logs/$name.status" "$dir/crashes/$name-"*
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$target" "$name" &
done
wait

failed=()
for name in "${names[@]}"; do
  status=$(cat "$dir/logs/$name.status" 2> /dev/null || echo "?")
  runs=$(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$dir/logs/$name.log" | tail -n 1)
  peak=$(sed -n -E 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$dir/logs/$name.log" | tail -n 1)
  if [[ $status == 0 ]]; then
    printf 'fuzz: %-20s ok      %8s runs  %5s MiB peak\n' "$name" "${runs:-?}" "${peak:-?}"
  else
    printf 'fuzz: %-20s FAILED  (exit %s)\n' "$name" "$status"
    failed+=("$name")
  fi
done
for name in "${failed[@]}"; do
  echo
  echo "==== fuzz: $name failed; full log in $dir/logs/$name.log"
  report "$dir/logs/$name.log"
  artifacts=("$dir/crashes/$name-"*)
  if ((${#artifacts[@]} > 0)); then echo "fuzz: $name inputs: ${artifacts[*]}"; fi
done
echo "fuzz: ${#names[@]} targets in $(($(date +%s) - started))s, ${#failed[@]} failed"
((${#failed[@]} == 0))
