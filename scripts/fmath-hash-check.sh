#!/usr/bin/env bash
# Builds the float functions of kovo_base (the portable math library, the console's arctangent and
# sines, the min/max rule) with g++ and clang++, unoptimised and optimised, and fails unless every
# build hashes the same fixed grid of results to the same bits. The simulation's checksums between
# peers and the disc data's fingerprint rely on it.
# The last builds also let the compiler use this machine's fused multiply-add, which the package's
# -ffp-contract=off must keep out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$root/scripts/install-deps.sh"  # both compilers; nothing when they are there

sources=("$root/base/math.cpp" "$root/base/console_math.cpp" "$root/base/tests/math_hash/main.cpp")
builds=(
  "g++ -O0"
  "g++ -O2"
  "clang++ -O0"
  "clang++ -O2"
  "g++ -O3 -march=native"
  "clang++ -O3 -march=native"
)

first=""
status=0
for i in "${!builds[@]}"; do
  read -r -a cmd <<<"${builds[$i]}"
  if ! command -v "${cmd[0]}" >/dev/null 2>&1; then
    echo "fmath-hash-check: ${cmd[0]} is not installed" >&2
    exit 1
  fi
  "${cmd[@]}" -std=c++20 -ffp-contract=off -fno-fast-math -I"$root" "${sources[@]}" -o "$out/hash$i"
  hash=$("$out/hash$i")
  printf 'fmath-hash-check: %-28s %s\n' "${builds[$i]}" "$hash"
  if [[ -z "$first" ]]; then
    first=$hash
  elif [[ "$hash" != "$first" ]]; then
    status=1
  fi
done
if [[ $status -ne 0 ]]; then
  echo "fmath-hash-check: the builds disagree on the float functions' bits" >&2
fi
exit $status
