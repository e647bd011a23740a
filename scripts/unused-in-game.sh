#!/usr/bin/env bash
# The functions of the client's library (kovo_game/) that the shipped program never reaches. The
# release build compiles every function into a section of its own and links kovo-game with
# --gc-sections --print-gc-sections; the link keeps the linker's list of the sections it dropped in
# <build>/kovo_game/gc-sections.txt (scripts/link-gc-list.sh). This script reads that list, keeps
# the code sections of the client library's objects and names their functions (c++filt). A
# function whose own copy was dropped because every call to it was inlined is still reached: the
# program's line tables (the release build's -g1) list it among the inlined calls of the code it
# keeps, and it is left out. Prints the rest that belong to kovo_game's namespaces, each once.
# Fails (exit 1) when one is not among the known exceptions below, or when the list or the program
# is missing; run it after `make build`.
#   bash scripts/unused-in-game.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
list="$build/kovo_game/gc-sections.txt"
program="$build/kovo_game/kovo-game"
for f in "$list" "$program"; do
  if [[ ! -f "$f" ]]; then
    echo "unused-in-game: no $f (the release build makes both when it links kovo-game)" >&2
    exit 1
  fi
done

# Functions the program does not reach and that stay, one extended regular expression a line
# (matched against the whole demangled name), each with the reason. Keep it short.
readonly EXCEPTIONS='
kovo_game::help_view::table\(\)                                 # the help pages benchmark walks the whole table
kovo_game::hud::styles::notice\(\)                              # folded by the compiler into an identical text style
kovo_game::tape::\(anonymous namespace\)::key_before\(.*\)       # inlined; an unnamed namespace leaves no linkage name
'

# The client library's code sections: ".text.<name>" (or ".text.unlikely.<name>" and the like,
# with "[<group>]" after it for an inline function's) of a member of libkovo_game_lib.a; a compiler
# clone (".isra.0", ".constprop.1", ".part.0", ".cold") counts as its function. Library templates
# made for the client's types (std::vector<kovo_game::...>) are not the client's functions.
names=$(
  grep "libkovo_game_lib\.a(" "$list" |
    sed -n "s/.*removing unused section '\.text\.\([^']*\)' in file.*/\1/p" |
    sed -E 's/\[.*\]$//; s/^(unlikely|startup|hot|exit)\.//; s/\..*$//' |
    grep '^_Z' | LC_ALL=C sort -u || true
)
# The functions the program holds: each out-of-line function with code and each function inlined
# into one, by the linkage names of the debugging entries (a dropped function's entry stays, at
# address 0, and so do the calls inlined into it: those do not count). A function whose code lies
# in more than one section (its rarely run part split off into .text.unlikely) gives its place as
# a list of ranges instead of one address, and a dropped one keeps that list too, pointing into
# the dropped sections: such a function has code when an entry inside it (an inlined call, a
# block) has an address other than 0, or when the program's symbol table holds it (a clone's
# ".cold", ".isra.0" and the like count as the function). The compiler leaves no entry
# for a call it inlined to nothing of its own (a constructor-like helper, a comparison): a
# function marked inlined of which no inlined call is listed anywhere counts as held. A member
# function's definition points back at its declaration inside the class through the one attribute
# whose name begins "DW_AT_sp", and an inlined or cloned copy at its origin (DW_AT_abstract_origin).
held=$(mktemp)
symbols=$(mktemp)
trap 'rm -f "$held" "$symbols"' EXIT
nm --defined-only "$program" | awk '$2 ~ /^[TtWw]$/ { n = $3; sub(/\..*$/, "", n); print n }' |
  LC_ALL=C sort -u >"$symbols"
readelf --debug-dump=info "$program" 2>/dev/null |
  grep -E '^ <[0-9]+><|DW_AT_abstract_origin|DW_AT_sp|DW_AT_linkage_name|DW_AT_low_pc|DW_AT_entry_pc|DW_AT_ranges|DW_AT_inline' |
  awk -v symbols="$symbols" '
    function finish() {
      if (tag == "") return
      if (link != "") name[off] = link
      if (decl != "") declof[off] = decl
      if (orig != "") origof[off] = orig
      if (tag == "DW_TAG_subprogram" && (haspc || ranges)) {
        clevel = level
        csub = off
        if (haspc && lowpc != "0") live[off] = 1
        else if (ranges) parted[off] = 1
      } else {
        if (csub != "" && ((haspc && lowpc != "0") || entry)) placed[csub] = 1
        if (tag == "DW_TAG_inlined_subroutine" && orig != "") {
          called[orig] = 1
          if (csub != "") { calls++; caller[calls] = csub; callee[calls] = orig }
        }
      }
      if (tag == "DW_TAG_subprogram" && inlined) marked[off] = 1
      tag = ""
    }
    # The linkage name of an entry, through its declaration or origin; empty when it has none.
    function resolve(o,   x, k) {
      x = o
      for (k = 0; k < 4 && x != ""; k++) {
        if (x in name) return name[x]
        if (x in declof) x = declof[x]; else if (x in origof) x = origof[x]; else x = ""
      }
      return ""
    }
    BEGIN { while ((getline s < symbols) > 0) symbol[s] = 1 }
    /^ <[0-9]+><[0-9a-f]+>:/ {
      finish()
      l = $0; sub(/^ </, "", l); level = l + 0
      o = $0; sub(/^ <[0-9]+></, "", o); sub(/>.*/, "", o); off = o
      if (clevel != "" && level <= clevel) { clevel = ""; csub = "" }
      tag = ""
      if (match($0, /\(DW_TAG_[a-z_]+\)/)) tag = substr($0, RSTART + 1, RLENGTH - 2)
      link = ""; decl = ""; orig = ""; lowpc = ""; haspc = 0; entry = 0; ranges = 0; inlined = 0
      next
    }
    /DW_AT_inline / { inlined = $0 ~ /\(inlined\)|\(declared as inline and inlined\)/; next }
    /DW_AT_linkage_name/ { n = $0; sub(/.*: /, "", n); link = n; next }
    /DW_AT_sp/ { s = $0; sub(/.*<0x/, "", s); sub(/>.*/, "", s); decl = s; next }
    /DW_AT_abstract_origin/ { s = $0; sub(/.*<0x/, "", s); sub(/>.*/, "", s); orig = s; next }
    /DW_AT_low_pc/ { p = $0; sub(/.*: /, "", p); lowpc = p; haspc = 1; next }
    /DW_AT_entry_pc/ { p = $0; sub(/.*: /, "", p); entry = p != "0"; next }
    /DW_AT_ranges/ { ranges = 1; next }
    END {
      finish()
      for (o in parted) if (o in placed || resolve(o) in symbol) live[o] = 1
      for (o in live) {
        alive[o] = 1
        if (o in origof) alive[origof[o]] = 1
        if (o in declof) alive[declof[o]] = 1
      }
      for (k = 1; k <= calls; k++) if (caller[k] in live) alive[callee[k]] = 1
      for (o in marked) if (!(o in called)) alive[o] = 1
      for (o in alive) { n = resolve(o); if (n != "") print n }
    }' | LC_ALL=C sort -u >"$held"
if [[ ! -s "$held" ]]; then
  echo "unused-in-game: $program has no debugging entries (the release build keeps line tables)" >&2
  exit 1
fi

functions=$(
  if [[ -n "$names" ]]; then
    echo "$names" | LC_ALL=C comm -23 - "$held" | c++filt | grep -E '^([^ <(,]+ )?kovo_game::' | LC_ALL=C sort -u
  fi
)

unexpected=()
known=()
while IFS= read -r f; do
  [[ -z "$f" ]] && continue
  excepted=0
  while IFS= read -r pattern; do
    [[ -z "$pattern" || "$pattern" == \#* ]] && continue
    if [[ "$f" =~ ^${pattern}$ ]]; then
      excepted=1
      break
    fi
  done < <(echo "$EXCEPTIONS" | sed -E 's/[[:space:]]+#.*$//')
  if ((excepted)); then known+=("$f"); else unexpected+=("$f"); fi
done <<<"$functions"

echo "unused-in-game: ${#unexpected[@]} function(s) of kovo_game the program never reaches, ${#known[@]} known exception(s)"
for f in "${known[@]}"; do echo "  known: $f"; done
for f in "${unexpected[@]}"; do echo "  never reached: $f"; done
((${#unexpected[@]} == 0))
