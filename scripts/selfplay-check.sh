#!/usr/bin/env bash
# Plays one whole computer-against-computer match of the synthetic match disc on six builds of
# kovo-selfplay (g++ and clang++, unoptimised, optimised, and optimised for this machine, which
# lets the compiler use its fused multiply-add that the packages' -ffp-contract=off must keep
# out), and the snapshot round trip in both -O2 builds, and fails unless the eight match hashes
# agree: every peer and the server must step the same bits.
#
# The hash line is taken whatever a run's exit status: a match that stops (a broken invariant, a
# round trip that changes the world) stops at the same tick with the same hash in every build when
# the builds agree, which is what this check is for; whether the match was played (exit 0) is
# printed beside each hash, and the check fails when the builds agree on a match that was not
# played. The two round trips must agree with each other, and with the six builds unless the
# round trip itself stopped the run (a snapshot that does not hold the whole world), which is
# then printed.
#
# Each build is a CMake build of the kovo-selfplay target only (and what it links), in
# build/selfplay/<name>, through ccache when it is there; each build's matches play while the next
# one compiles. SELFPLAY_JOBS sets the build jobs (default: the processor count), SELFPLAY_TICKS
# the match length (default 36000). SELFPLAY_GCC_O2_BUILD names a build folder already made by g++
# at -O2 (the release build, -O2 -g1 -DNDEBUG: line tables and no asserts change no arithmetic)
# whose kovo-selfplay serves as the gcc-O2 build, so that CI compiles those objects once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Cached objects keyed relative to the checkout, so that a later checkout elsewhere reuses them.
export CCACHE_BASEDIR=$root
jobs=${SELFPLAY_JOBS:-$(nproc)}
ticks=${SELFPLAY_TICKS:-36000}
# The hash of the default match (36000 ticks of the synthetic match disc). A change that moves the
# simulation's bits on purpose (new step programs, a corrected rule) updates it in the same commit;
# any other change of it is a fault the builds happen to share.
pinned=35376e266f5122c8
bash "$root/scripts/install-deps.sh"  # both compilers; nothing when they are there

# name, compiler, flags
builds=(
  "gcc-O0 g++ -O0"
  "gcc-O2 g++ -O2"
  "gcc-O3-native g++ -O3 -march=native"
  "clang-O0 clang++ -O0"
  "clang-O2 clang++ -O2"
  "clang-O3-native clang++ -O3 -march=native"
)

declare -A hashes=()
declare -A played=()
runs=()

# Each match plays in the background while the next build compiles; `collect` reads its hash.
launch() {  # run name, program, options...
  local name=$1 program=$2
  shift 2
  (
    status=0
    "$program" --ticks "$ticks" "$@" >"$root/build/selfplay/$name.out" 2>"$root/build/selfplay/$name.err" ||
      status=$?
    echo "$status" >"$root/build/selfplay/$name.status"
  ) &
  runs+=("$name")
}

collect() {  # run name
  local name=$1
  local status hash
  status=$(cat "$root/build/selfplay/$name.status")
  hash=$(sed -n -E 's/^hash ([0-9a-f]{16})$/\1/p' "$root/build/selfplay/$name.out")
  if [[ -z "$hash" ]]; then
    echo "selfplay-check: $name printed no hash (exit $status):" >&2
    cat "$root/build/selfplay/$name.err" >&2
    exit 1
  fi
  hashes[$name]=$hash
  if [[ $status -eq 0 ]]; then
    played[$name]="played"
  else
    played[$name]="not played: $(tail -n 1 "$root/build/selfplay/$name.err")"
  fi
}

mkdir -p "$root/build/selfplay"
for b in "${builds[@]}"; do
  read -r name compiler flags <<<"$b"
  if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "selfplay-check: $compiler is not installed" >&2
    exit 1
  fi
  dir="$root/build/selfplay/$name"
  started=$SECONDS
  if [[ $name == gcc-O2 && -n ${SELFPLAY_GCC_O2_BUILD:-} ]]; then
    dir=$(cd "$SELFPLAY_GCC_O2_BUILD" && pwd)
    cache="$dir/CMakeCache.txt"
    type=$(sed -n -E 's/^CMAKE_BUILD_TYPE:[A-Z]+=(.*)$/\1/p' "$cache")
    cxx=$(sed -n -E 's/^CMAKE_CXX_COMPILER:[A-Z]+=(.*)$/\1/p' "$cache")
    type_flags=$(sed -n -E "s/^CMAKE_CXX_FLAGS_${type^^}:[A-Z]+=(.*)\$/\\1/p" "$cache")
    # /usr/bin/c++ names no compiler in its version line: ask what CMake found
    if ! grep -q -s 'set(CMAKE_CXX_COMPILER_ID "GNU")' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
      [[ " $type_flags " != *" -O2 "* ]]; then
      echo "selfplay-check: $SELFPLAY_GCC_O2_BUILD is not a g++ -O2 build ($cxx, $type: $type_flags)" >&2
      exit 1
    fi
    cmake --build "$dir" --target kovo-selfplay -j "$jobs" >"$root/build/selfplay/$name.build.log" 2>&1 || {
      tail -n 40 "$root/build/selfplay/$name.build.log" >&2
      echo "selfplay-check: the $name build failed" >&2
      exit 1
    }
    echo "selfplay-check: $name is the build in $SELFPLAY_GCC_O2_BUILD ($type_flags)"
    launch "$name" "$dir/tools/selfplay/kovo-selfplay"
    launch "$name-round-trip" "$dir/tools/selfplay/kovo-selfplay" --round-trip
    continue
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Selfplay -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS_SELFPLAY="$flags" -DCMAKE_C_FLAGS_SELFPLAY="$flags" -DKOVO_BENCH=OFF >/dev/null
  cmake --build "$dir" --target kovo-selfplay -j "$jobs" >"$dir.build.log" 2>&1 || {
    tail -n 40 "$dir.build.log" >&2
    echo "selfplay-check: the $name build failed" >&2
    exit 1
  }
  echo "selfplay-check: built $name in $((SECONDS - started))s"
  launch "$name" "$dir/tools/selfplay/kovo-selfplay"
  if [[ $name == *-O2 ]]; then
    launch "$name-round-trip" "$dir/tools/selfplay/kovo-selfplay" --round-trip
  fi
done
started=$SECONDS
wait
echo "selfplay-check: the matches ended $((SECONDS - started))s after the last build"
for name in "${runs[@]}"; do
  collect "$name"
done

first=${hashes[gcc-O0]}
status=0
for name in "${runs[@]}"; do
  printf 'selfplay-check: %-26s %s  %s\n' "$name" "${hashes[$name]}" "${played[$name]}"
done
for b in "${builds[@]}"; do
  read -r name _ <<<"$b"
  [[ ${hashes[$name]} == "$first" ]] || status=1
done
if [[ $status -ne 0 ]]; then
  echo "selfplay-check: the builds disagree on the match's bits" >&2
  exit 1
fi
# The round trips: both builds alike, and the hash of the match played straight on unless the
# round trip itself stopped the run, which both builds must then report alike.
gcc_trip=gcc-O2-round-trip
clang_trip=clang-O2-round-trip
if [[ ${hashes[$gcc_trip]} != "${hashes[$clang_trip]}" || ${played[$gcc_trip]} != "${played[$clang_trip]}" ]]; then
  echo "selfplay-check: the two round trips disagree" >&2
  exit 1
fi
if [[ ${hashes[$gcc_trip]} != "$first" ]]; then
  if ! grep -q "round trip changes\|does not read back\|does not take the disc data" "$root/build/selfplay/$gcc_trip.err"; then
    echo "selfplay-check: the round trip plays another match than the builds" >&2
    exit 1
  fi
  echo "selfplay-check: the snapshot round trip stops the match: $(tail -n 1 "$root/build/selfplay/$gcc_trip.err")"
fi
if [[ $ticks == 36000 && $first != "$pinned" ]]; then
  echo "selfplay-check: the builds agree on $first, but the default match's hash is pinned at $pinned" >&2
  echo "selfplay-check: (a change that moves the simulation's bits on purpose updates the pin)" >&2
  exit 1
fi
if [[ ${played[gcc-O0]} == played ]]; then
  echo "selfplay-check: the builds agree; the match played"
else
  echo "selfplay-check: the builds agree, but the match was not played (${played[gcc-O0]})" >&2
  exit 1
fi
