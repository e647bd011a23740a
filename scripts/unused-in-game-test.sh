#!/usr/bin/env bash
# The reach check (unused-in-game.sh) against a program of its own making: a small client library
# linked as the release build links kovo-game (each function in a section of its own, the link
# dropping the sections it never reaches and listing them). The program calls one function and
# the one inlined into it; two functions nothing calls are planted beside them, one plain and one
# whose exception path the compiler moves into a section of its own (.text.unlikely), so that the
# dropped function keeps a list of ranges in the debugging entries instead of an address. The
# check must fail and name both planted functions, and neither function the program calls.
#   bash scripts/unused-in-game-test.sh <c++ compiler> <archiver>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${1:?the C++ compiler}
ar=${2:?the archiver}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/kovo_game"
cat >"$work/library.cpp" <<'EOF'
#include <string>
#include <vector>

namespace kovo_game::planted {

[[gnu::noinline]] int counted(int n) { return n * 3 + 1; }

inline int doubled(int n) { return n * 2; }

// The program's one call: it holds this function, and `doubled` inlined into it.
int reached(int n) { return doubled(counted(n)); }

// Never called.
[[gnu::noinline]] int unreached(int n) { return counted(n) - 7; }

// Never called either; building the texts can throw, and the clean-up on that path goes into
// the function's rarely run part.
std::vector<std::string> unreached_lines(int n) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.push_back("line " + std::to_string(k) + " of " + std::to_string(n));
  return out;
}

}  // namespace kovo_game::planted
EOF
cat >"$work/main.cpp" <<'EOF'
namespace kovo_game::planted {
int reached(int n);
}
int main(int argc, char**) { return kovo_game::planted::reached(argc) == 9 ? 0 : 1; }
EOF

flags=(-O2 -g1 -DNDEBUG -ffunction-sections)
"$cxx" "${flags[@]}" -c "$work/library.cpp" -o "$work/library.cpp.o"
"$cxx" "${flags[@]}" -c "$work/main.cpp" -o "$work/main.cpp.o"
(cd "$work/kovo_game" && "$ar" qc libkovo_game_lib.a ../library.cpp.o)
(cd "$work" && bash "$root/scripts/link-gc-list.sh" "$work/kovo_game/gc-sections.txt" \
  "$cxx" -O2 -Wl,--gc-sections -Wl,--print-gc-sections main.cpp.o kovo_game/libkovo_game_lib.a \
  -o kovo_game/kovo-game)

fail() {
  echo "unused-in-game-test: $1" >&2
  [[ -n ${2:-} ]] && echo "$2" >&2
  exit 1
}
# The planted split function is what this test is about: the compiler must still split it.
grep -q "removing unused section '\.text\.unlikely\._ZN9kovo_game7planted15unreached_lines" \
  "$work/kovo_game/gc-sections.txt" ||
  fail "the compiler no longer splits unreached_lines: the test plants no function with ranges"

status=0
output=$(bash "$root/scripts/unused-in-game.sh" "$work" 2>&1) || status=$?
((status == 1)) || fail "the check ended with $status, not 1, on a program with unreached functions" "$output"
for name in 'kovo_game::planted::unreached(int)' \
  'kovo_game::planted::unreached_lines[abi:cxx11](int)'; do
  grep -qxF "  never reached: $name" <<<"$output" || fail "the check does not name $name" "$output"
done
for name in reached counted doubled; do
  if grep -q "never reached: kovo_game::planted::$name(" <<<"$output"; then
    fail "the check names $name, which the program calls" "$output"
  fi
done
grep -qxF "unused-in-game: 2 function(s) of kovo_game the program never reaches, 0 known exception(s)" \
  <<<"$output" || fail "the check counts other than the two planted functions" "$output"
echo "unused-in-game-test: the check names the two planted functions and nothing the program calls"
