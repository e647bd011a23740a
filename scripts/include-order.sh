#!/usr/bin/env bash
# Includes point one way inside the packages whose folders are ordered (the check_package calls
# at the end): a file of the package includes headers of its own folder and of the folders below
# it in the order that the package's CMakeLists.txt writes, from the ground up (the comment that
# starts "The folders from the ground up"); the package's root stands above them all and holds
# only the sources listed for it (a program's main.cpp; nothing in a library), and the tests and
# fuzz targets (a tests/ or fuzz/ folder of the package or of one of its folders, as
# engine/sdl/tests/) are not counted. An include into a folder higher up is allowed only when it is
# listed below with the reason it stays, and at most the package's maximum of them. Across the
# whole tree, no file shares its stem (its name up to the first dot) with a folder beside it.
# Prints every listed upward include with its reason; fails (exit 1) on an unlisted one, a listed
# one that is gone, a folder missing from the order, more than the maximum, another source at a
# package's root, or a file named like the folder beside it that is not a listed exception.
set -euo pipefail
cd "$(dirname "$0")/.."

# Upward includes that stay: "<file> <included header> <why>", paths from the package's folder.
readonly GAME_MAX_UP=1
readonly GAME_ALLOWED="
input/pads.cpp online/link/online.hpp a lost pad pauses only an offline match, and whether this game plays online is the online link's resource
"
readonly ASSETS_MAX_UP=0
readonly ASSETS_ALLOWED=""
readonly MATCHDATA_MAX_UP=0
readonly MATCHDATA_ALLOWED=""
readonly EXPORT_MAX_UP=0
readonly EXPORT_ALLOWED=""
readonly LAUNCHER_MAX_UP=0
readonly LAUNCHER_ALLOWED=""
readonly TESTKIT_MAX_UP=0
readonly TESTKIT_ALLOWED=""
readonly RENDER_MAX_UP=0
readonly RENDER_ALLOWED=""
readonly AUDIO_MAX_UP=0
readonly AUDIO_ALLOWED=""
readonly ENGINE_MAX_UP=0
readonly ENGINE_ALLOWED=""
readonly NET_MAX_UP=0
readonly NET_ALLOWED=""
readonly SERVER_MAX_UP=0
readonly SERVER_ALLOWED=""
readonly SIM_MAX_UP=0
readonly SIM_ALLOWED=""

# Files named like the folder beside them that are allowed: "<folder> <why>" (none).
readonly STEM_ALLOWED=""

# check_package <package> <max up> <sources allowed at the root> <allowed upward includes>
check_package() {
  local package=$1 max_up=$2 root_sources=$3 allowed=$4
  local order
  # The folder order: the words of the indented comment lines under the one that names it.
  order=$(awk '
    /^# The folders from the ground up/ { on = 1; next }
    on && /^#   / { sub(/^#[ ]+/, ""); print; listed = 1; next }
    listed || (on && !/^#/) { exit }
  ' "$package/CMakeLists.txt" | tr -s ' ' '\n' | sed '/^$/d')
  if [[ -z "$order" ]]; then
    echo "include-order: no folder order in $package/CMakeLists.txt" >&2
    return 1
  fi

  local at_root
  at_root=$(find "$package" -maxdepth 1 \( -name '*.cpp' -o -name '*.hpp' \) -printf '%f\n' | LC_ALL=C sort)
  # (A batch of files without a matching include is not a failure.)
  { find "$package" \( -path "$package/tests" -o -path "$package/*/tests" -o -path "$package/fuzz" -o -path "$package/*/fuzz" \) \
    -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print |
    LC_ALL=C sort | xargs grep -Hn "^#include \"$package/" || true; } |
    awk -v package="$package" -v order="$order" -v allowed="$allowed" -v max_up="$max_up" \
      -v root_sources="$root_sources" -v at_root="$at_root" '
      function folder_of(path,   f) {
        f = path
        sub("^" package "/", "", f)
        if (f !~ /\//) return "."
        sub(/\/[^\/]*$/, "", f)
        return f
      }
      BEGIN {
        n = split(order, list, "\n")
        for (i = 1; i <= n; i++) rank[list[i]] = i
        rank["."] = n + 1  # the root assembles everything
        m = split(allowed, lines, "\n")
        for (i = 1; i <= m; i++) {
          if (lines[i] == "") continue
          split(lines[i], w, " ")
          key = w[1] " " w[2]
          why = lines[i]
          sub(/^[^ ]+ [^ ]+ /, "", why)
          reason[key] = why
        }
        split(root_sources, r, " ")
        for (i in r) may_sit_at_root[r[i]] = 1
        bad = 0
      }
      {
        # file:line:#include "<package>/x/y.hpp"
        split($0, part, ":")
        file = part[1]; line = part[2]
        header = $0
        sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
        from = folder_of(file); to = folder_of(header)
        if (!(from in rank)) { missing[from] = 1; next }
        if (!(to in rank)) { missing[to] = 1; next }
        if (rank[to] <= rank[from]) next
        short_file = file; sub("^" package "/", "", short_file)
        short_header = header; sub("^" package "/", "", short_header)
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
        for (f in missing) { print "folder not in the order of " package "/CMakeLists.txt: " f; failed = 1 }
        k = split(at_root, sources, "\n")
        for (i = 1; i <= k; i++) {
          if (sources[i] != "" && !(sources[i] in may_sit_at_root)) {
            print "source at the root of " package "/ (it goes in the folder of its concern): " sources[i]
            failed = 1
          }
        }
        total = up + bad
        print "include-order: " package ": " total " include(s) into a folder above (at most " max_up "):"
        for (i = 1; i <= up; i++) print listed[i]
        if (bad > 0) {
          print "not allowed (include from below, or list the include with its reason in scripts/include-order.sh):"
          for (i = 1; i <= bad; i++) print offending[i]
          failed = 1
        }
        for (key in reason) {
          if (!(key in seen)) { print "listed but no longer there: " package "/" key; failed = 1 }
        }
        if (total > max_up) { print "more than " max_up " includes point up the folder order of " package; failed = 1 }
        exit failed
      }'
}

# Every file of the tree (tracked, or new and not ignored; else every file outside the build) whose
# stem names a folder in the same place.
check_stems() {
  local files
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files --cached --others --exclude-standard | while IFS= read -r f; do [[ -e "$f" ]] && echo "$f"; done)
  else
    files=$(find . \( -name .git -o -name build -o -name node_modules \) -prune -o -type f -printf '%P\n')
  fi
  printf '%s\n' "$files" | LC_ALL=C sort | awk -v allowed="$STEM_ALLOWED" '
    BEGIN {
      m = split(allowed, lines, "\n")
      for (i = 1; i <= m; i++) {
        if (lines[i] == "") continue
        kept_folder = lines[i]; sub(/ .*$/, "", kept_folder)
        why = lines[i]; sub(/^[^ ]+ /, "", why)
        reason[kept_folder] = why
      }
    }
    $0 != "" {
      file[$0] = 1
      n = split($0, part, "/")
      path = ""
      for (i = 1; i < n; i++) { path = path (i > 1 ? "/" : "") part[i]; is_folder[path] = 1 }
    }
    END {
      failed = 0
      for (f in file) {
        place = f; name = f
        if (place ~ /\//) { sub(/\/[^\/]*$/, "/", place); sub(/^.*\//, "", name) } else place = ""
        stem = name; sub(/\..*$/, "", stem)
        if (stem == "" || !((place stem) in is_folder)) continue
        if ((place stem) in reason) { kept[place stem] = 1; continue }
        print "file named like the folder beside it: " f " (" place stem "/)"
        failed = 1
      }
      for (f in reason) {
        if (f in kept) print "  " f ".* beside " f "/ is allowed: " reason[f]
        else { print "listed but no longer there: " f ".* beside " f "/"; failed = 1 }
      }
      exit failed
    }'
}

status=0
check_package kovo_game "$GAME_MAX_UP" "main.cpp" "$GAME_ALLOWED" || status=1
check_package kovo_assets "$ASSETS_MAX_UP" "" "$ASSETS_ALLOWED" || status=1
check_package kovo_matchdata "$MATCHDATA_MAX_UP" "" "$MATCHDATA_ALLOWED" || status=1
check_package kovo_export "$EXPORT_MAX_UP" "main.cpp" "$EXPORT_ALLOWED" || status=1
check_package kovo_launcher "$LAUNCHER_MAX_UP" "main.cpp" "$LAUNCHER_ALLOWED" || status=1
check_package testkit "$TESTKIT_MAX_UP" "main.cpp" "$TESTKIT_ALLOWED" || status=1
check_package kovo_render "$RENDER_MAX_UP" "" "$RENDER_ALLOWED" || status=1
check_package kovo_audio "$AUDIO_MAX_UP" "" "$AUDIO_ALLOWED" || status=1
check_package kovo_sim "$SIM_MAX_UP" "" "$SIM_ALLOWED" || status=1
check_package engine "$ENGINE_MAX_UP" "" "$ENGINE_ALLOWED" || status=1
check_package kovo_net "$NET_MAX_UP" "" "$NET_ALLOWED" || status=1
check_package kovo_server "$SERVER_MAX_UP" "main.cpp" "$SERVER_ALLOWED" || status=1
check_stems || status=1
exit "$status"
