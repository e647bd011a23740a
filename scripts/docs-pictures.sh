#!/usr/bin/env bash
# Makes the pictures of the README and docs/ again, from the test kit's sample disc with the
# game's own --screenshot, so that they follow the look when it changes:
#   title.png    the title screen
#   match.png    a match of the Harbor Gulls against the Summit Owls, twenty seconds in
#   results.png  the first result board of a match the computer plays to 2 on both sides
# Everything in them is the test kit's made-up content (kovo-sample-disc's default disc): no
# picture, text or number of the console game's own. Each is a 640 x 480 PNG optimised by optipng
# (`make deps` installs it) and refused above 200 KB.
#
#   scripts/docs-pictures.sh [folder]
#
# after `make build`; the folder defaults to docs/pictures, BUILD_DIR names another build than
# build/release. The runs are scripted (the game's fixed seed), so a picture changes only when the
# game or the sample disc does.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-build/release}"
[[ "$build" = /* ]] || build="$root/$build"
out="${1:-$root/docs/pictures}"
limit=$((200 * 1024))

game="$build/kovo_game/kovo-game"
writer="$build/testkit/kovo-sample-disc"
for program in "$game" "$writer"; do
  [[ -x "$program" ]] || { echo "docs-pictures: $program is not built (make build)" >&2; exit 1; }
done
command -v optipng >/dev/null 2>&1 || { echo "docs-pictures: optipng is missing (make deps)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$writer" "$work/sample.iso"

# One picture of the game on the sample disc, headless, with nothing of the user's own: no
# roster, mod, texture pack, GameCube disc or save.
shoot() {
  local name="$1"
  shift
  env -u KOVO_ISO -u KOVO_ROSTER -u KOVO_ROSTER_DB -u KOVO_HIRES -u KOVO_V3_GC -u KOVO_V1_GC \
    -u KOVO_V3_TEAM_NAMES SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KOVO_WINDOW=640x480 KOVO_LOG=error \
    "$game" --iso "$work/sample.iso" --save "$work/$name.dat" --screenshot "$work/$name.png" "$@" >/dev/null
  optipng -quiet -o5 -strip all "$work/$name.png"
  local size
  size=$(stat -c %s "$work/$name.png")
  if ((size > limit)); then
    echo "docs-pictures: $name.png is $size bytes, more than $limit" >&2
    exit 1
  fi
  mkdir -p "$out"
  cp "$work/$name.png" "$out/$name.png"
  echo "docs-pictures: $out/$name.png ($size bytes)"
}

shoot title --menu --at-real --at 1
shoot match --quick --teams Gulls,Owls --at 20
# The match ends near 156 game seconds; the result boards follow its outro.
shoot results --quick --demo --teams Gulls,Owls --play-to 2 --speed 16 --at 190
