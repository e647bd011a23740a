#!/usr/bin/env bash
# Makes the pictures of the README and docs/ again, from the test kit's sample disc with the
# game's own --screenshot, so that they follow the look when it changes:
#   title.png    the title screen
#   menu.png     the main menu
#   save.png     the save question (Options, Game Data, Save)
#   match.png    a match of the Harbor Gulls against the Summit Owls, eight seconds in
#   results.png  the first result board of a match the computer plays to 2 on both sides
# Everything in them is the test kit's made-up content (kovo-sample-disc's default disc): no
# picture, text or number of the console game's own. Each is a 1280 x 720 PNG optimised by
# optipng (`make deps` installs it) and refused above 200 KB.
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
# roster, mod, texture pack, GameCube disc or save. Every frame counts 1/60 s on the game's
# clocks whatever the machine's load, so that a busy machine makes the same pictures.
shoot() {
  local name="$1"
  shift
  env -u KOVO_ISO -u KOVO_ROSTER -u KOVO_ROSTER_DB -u KOVO_HIRES -u KOVO_V3_GC -u KOVO_V1_GC \
    -u KOVO_V3_TEAM_NAMES KOVO_FRAME_TIME=0.0166667 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    KOVO_WINDOW=1280x720 KOVO_LOG=error \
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
# The menus' keys on their idle clock, each given time to land: Enter leaves the title; down
# three times to Options, Enter; down twice to Game Data, Enter; Enter on Save asks the question.
shoot menu --menu --keys 1:enter --at 3
shoot save --menu --keys 1:enter,3:down,3.6:down,4.2:down,4.8:enter,6.5:down,7.1:down,7.7:enter,9.5:enter --at 11.5
shoot match --quick --teams Gulls,Owls --at 8
# The match ends near 156 game seconds; the result boards follow its outro.
shoot results --quick --demo --teams Gulls,Owls --play-to 2 --speed 16 --at 190
