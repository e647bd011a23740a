#!/usr/bin/env bash
# The include order check (include-order.sh) on a scratch tree of its own making: a package
# "scratch" whose folders are, from the ground up, low, mid and high, mid and high each including
# low. Planted into it one at a time: an include from low up into high (a circle between low and
# high, mid apart from it), refused as an upward include nobody listed and, once listed with its
# reason, still refused for the circle it closes, with the circle's two folders and the files on
# its way round; an include from mid up into high that closes no circle, refused until listed; and
# a header in a folder the order leaves out.
#   bash scripts/include-order-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=$root/scripts/include-order.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
package=$tree/scratch
mkdir -p "$package/low" "$package/mid" "$package/high"
echo 'kovo_folders(low mid high)' >"$package/CMakeLists.txt"
cat >"$package/low/a.hpp" <<'EOF'
#pragma once
int a();
EOF
cat >"$package/low/a.cpp" <<'EOF'
#include "scratch/low/a.hpp"
int a() { return 1; }
EOF
cat >"$package/mid/b.hpp" <<'EOF'
#pragma once
#include "scratch/low/a.hpp"
inline int b() { return a() + 1; }
EOF
cat >"$package/high/c.hpp" <<'EOF'
#pragma once
#include "scratch/low/a.hpp"
inline int c() { return a() + 2; }
EOF
cat >"$package/high/d.hpp" <<'EOF'
#pragma once
inline int d() { return 4; }
EOF

failures=0
out=$work/out.txt
# expect <name> <exit code> [--has <line> | --lacks <text>]... -- <check's arguments>...
expect() {
  local name=$1 want=$2 rc=0
  shift 2
  local -a has=() lacks=()
  while [[ $1 != -- ]]; do
    case $1 in
      --has) has+=("$2") ;;
      --lacks) lacks+=("$2") ;;
    esac
    shift 2
  done
  shift
  bash "$check" --tree "$tree" "$@" >"$out" 2>&1 || rc=$?
  local failed=0
  if ((rc != want)); then
    echo "$name: the check exited $rc, not $want"
    failed=1
  fi
  local line
  for line in "${has[@]}"; do
    grep -qxF -- "$line" "$out" || { echo "$name: no line \"$line\""; failed=1; }
  done
  for line in "${lacks[@]}"; do
    if grep -qF -- "$line" "$out"; then echo "$name: a line holds \"$line\""; failed=1; fi
  done
  if ((failed)); then
    echo "--- what the check printed:"
    cat "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

expect "the scratch tree as written passes" 0 \
  --has "include-order: scratch: 0 include(s) into a folder above (at most 0):" --lacks "circle" --

# low includes high, which includes low.
cp "$package/low/a.cpp" "$work/a.cpp.kept"
sed -i '1a #include "scratch/high/c.hpp"' "$package/low/a.cpp"
expect "an unlisted include up the order is refused" 1 \
  --has "not allowed (include from below, or list the include with its reason in scripts/include-order.sh):" \
  --has "  scratch/low/a.cpp:2: #include \"scratch/high/c.hpp\" (low -> high)" --

expect "a circle closed by a listed upward include is refused and named" 1 \
  --has "include-order: scratch: 1 include(s) into a folder above (at most 1):" \
  --has "  low/a.cpp -> high/c.hpp: planted" \
  --has "circle between the folders of scratch (break it by moving the shared piece down, or join the folders that are one concern): low high" \
  --has "  closed by low -> high: low/a.cpp includes high/c.hpp" \
  --has "    back high -> low: high/c.hpp includes low/a.hpp" \
  --lacks "not allowed" --lacks "low mid" -- \
  --allow "scratch low/a.cpp high/c.hpp planted"
cp "$work/a.cpp.kept" "$package/low/a.cpp"

# mid includes high, which never reaches mid: no circle.
sed -i '2a #include "scratch/high/d.hpp"' "$package/mid/b.hpp"
expect "an unlisted include up the order without a circle is refused" 1 \
  --has "  scratch/mid/b.hpp:3: #include \"scratch/high/d.hpp\" (mid -> high)" --lacks "circle" --

expect "the same include listed with its reason passes" 0 \
  --has "  mid/b.hpp -> high/d.hpp: planted" --lacks "circle" --lacks "not allowed" -- \
  --allow "scratch mid/b.hpp high/d.hpp planted"

expect "a listed include that is gone is refused" 1 \
  --has "listed but no longer there: scratch/high/c.hpp low/a.hpp" -- \
  --allow "scratch mid/b.hpp high/d.hpp planted" --allow "scratch high/c.hpp low/a.hpp planted"

mkdir -p "$package/side"
echo '#pragma once' >"$package/side/e.hpp"
expect "a header in a folder the order leaves out is refused" 1 \
  --has "folder not in the order of scratch/CMakeLists.txt (its kovo_folders call): side" -- \
  --allow "scratch mid/b.hpp high/d.hpp planted"

if ((failures)); then
  echo "include-order-test: $failures case(s) failed"
  exit 1
fi
