#!/usr/bin/env bash
# The client's includes point one way: a file of kovo_game/ includes headers of its own folder and
# of the folders below it in the order that kovo_game/CMakeLists.txt writes, from the ground up (the
# comment that starts "The folders from the ground up"); main.cpp, at the root, stands above them
# all, and the tests are not counted. An include into a folder higher up is allowed only when it is
# listed below with the reason it stays, and at most 15 of them. Prints every one left with its
# reason; fails (exit 1) on an unlisted one, a listed one that is gone, a folder missing from the
# order, or more than 15.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly MAX_UP=15

# Upward includes that stay: "<file> <included header> <why>", paths from kovo_game/.
readonly ALLOWED="
input/pads.cpp online/link/online.hpp a lost pad pauses only an offline match, and whether this game plays online is the online link's resource
match/boards/boards.cpp match/results.hpp the boards plugin orders its drawing after the results system and hands the results its planner through SettleCalls, so the results need not include the boards' plan
match/lessons/school_prompt.cpp match/hud/pictures.hpp a lesson's instruction page is drawn from the scoreboard's picture rectangles (plates, panels, emblems), which the HUD owns
sound/menu_music.hpp transitions/transition.hpp the front-end music waits while a screen change holds it, and the screen change plays its clips' sound through the sound folder
sound/plugin.cpp menu/flows/menu_sounds.hpp the audio plugin registers the menus' key sounds with the other front-end sounds in its schedule, and the key sounds read the menus' input
"

# The folder order: the words of the indented comment lines under the one that names it.
order=$(awk '
  /^# The folders from the ground up/ { on = 1; next }
  on && /^#   / { sub(/^#[ ]+/, ""); print; listed = 1; next }
  listed || (on && !/^#/) { exit }
' kovo_game/CMakeLists.txt | tr -s ' ' '\n' | sed '/^$/d')
if [[ -z "$order" ]]; then
  echo "include-order: no folder order in kovo_game/CMakeLists.txt" >&2
  exit 1
fi

report=$(
  find kovo_game -path kovo_game/tests -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print | LC_ALL=C sort |
    xargs grep -Hn '^#include "kovo_game/' |
    awk -v order="$order" -v allowed="$ALLOWED" -v max_up="$MAX_UP" '
      function folder_of(path,   f) {
        f = path
        sub(/^kovo_game\//, "", f)
        if (f !~ /\//) return "."
        sub(/\/[^\/]*$/, "", f)
        return f
      }
      BEGIN {
        n = split(order, list, "\n")
        for (i = 1; i <= n; i++) rank[list[i]] = i
        rank["."] = n + 1  # main.cpp assembles everything
        m = split(allowed, lines, "\n")
        for (i = 1; i <= m; i++) {
          if (lines[i] == "") continue
          split(lines[i], w, " ")
          key = w[1] " " w[2]
          why = lines[i]
          sub(/^[^ ]+ [^ ]+ /, "", why)
          reason[key] = why
        }
        bad = 0
      }
      {
        # file:line:#include "kovo_game/x/y.hpp"
        split($0, part, ":")
        file = part[1]; line = part[2]
        header = $0
        sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
        from = folder_of(file); to = folder_of(header)
        if (!(from in rank)) { missing[from] = 1; next }
        if (!(to in rank)) { missing[to] = 1; next }
        if (rank[to] <= rank[from]) next
        short_file = file; sub(/^kovo_game\//, "", short_file)
        short_header = header; sub(/^kovo_game\//, "", short_header)
        key = short_file " " short_header
        if (key in reason) {
          seen[key] = 1
          up++
          listed[up] = "  " short_file " -> " short_header ": " reason[key]
        } else {
          bad++
          offending[bad] = "  " file ":" line ": #include \"" header "\" (" from " -> " to ")"
        }
      }
      END {
        failed = 0
        for (f in missing) { print "folder not in the order of kovo_game/CMakeLists.txt: " f; failed = 1 }
        total = up + bad
        print "include-order: " total " include(s) into a folder above (at most " max_up "):"
        for (i = 1; i <= up; i++) print listed[i]
        if (bad > 0) {
          print "not allowed (include from below, or list the include with its reason in scripts/include-order.sh):"
          for (i = 1; i <= bad; i++) print offending[i]
          failed = 1
        }
        for (key in reason) {
          if (!(key in seen)) { print "listed but no longer there: " key; failed = 1 }
        }
        if (total > max_up) { print "more than " max_up " includes point up the folder order"; failed = 1 }
        exit failed
      }'
) && status=0 || status=$?
echo "$report"
exit "$status"
