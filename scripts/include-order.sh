#!/usr/bin/env bash
# Includes point one way inside every package whose CMakeLists.txt orders its folders (the
# kovo_folders call, cmake/kovo.cmake): a file of the package includes headers of its own folder
# and of the folders below it in that order, from the ground up; the package's root stands above
# them all and holds only the sources listed after ROOT (a program's main.cpp; nothing in a
# library), unless the list names the root itself (`.`) where a package's sources stand there; and
# the tests and fuzz targets (a tests/ or fuzz/ folder of the package or of one of its folders, as
# engine/sdl/tests/) are not counted. An include into a folder higher up is allowed only when it is
# listed below with the reason it stays, and at most the package's maximum of them (none for a
# package not named below). No circle runs between a package's folders: in the graph where a folder
# (apart from its sub-folders) points at every folder whose header one of its files includes,
# listed upward includes among them, no folder reaches itself. Across the whole tree, no file
# shares its stem (its name up to the first dot) with a folder beside it.
# Prints every listed upward include with its reason; fails (exit 1) on an unlisted one, a listed
# one that is gone, a folder missing from the order or listed there without a source, more than the
# maximum, another source at a package's root, a circle (its folders, and for each include that
# closes it the files around it), or a file named like the folder beside it that is not a listed
# exception.
#   bash scripts/include-order.sh [--tree DIR] [--allow "<package> <file> <header> <why>"]...
#   bash scripts/include-order.sh --orders [--tree DIR]
# --tree checks another checkout (or a scratch tree of packages) in place of this one; --allow adds
# an upward include to a package's list, and one to its maximum; --orders prints each ordered
# package and its folders, a line each: "<package> <folder>...".
set -euo pipefail
tree="$(dirname "$0")/.."
orders_only=0
extra_allowed=""
while (($# > 0)); do
  case $1 in
    --tree) tree=${2:?--tree needs a folder}; shift 2 ;;
    --allow) extra_allowed+="${2:?--allow needs an include}"$'\n'; shift 2 ;;
    --orders) orders_only=1; shift ;;
    *) echo "include-order: unknown argument $1" >&2; exit 2 ;;
  esac
done
cd "$tree"

# Upward includes that stay: "<file> <included header> <why>", paths from the package's folder;
# check_package finds a package's two by its name, and a package without them allows none.
readonly GAME_MAX_UP=1
readonly GAME_ALLOWED="
input/pads.cpp online/link/online.hpp a lost pad pauses only an offline match, and whether this game plays online is the online link's resource
"

# Files named like the folder beside them that are allowed: "<folder> <why>" (none).
readonly STEM_ALLOWED=""

# The words of the kovo_folders call in <package>/CMakeLists.txt, one a line.
folder_words() {
  awk '
    /^kovo_folders\(/ { on = 1; sub(/^kovo_folders\(/, "") }
    on { line = $0; sub(/#.*$/, "", line); done = sub(/\).*$/, "", line); print line; if (done) exit }
  ' "$1/CMakeLists.txt" | tr -s ' \t' '\n\n' | sed '/^$/d'
}

# Every package of the tree whose CMakeLists.txt calls kovo_folders.
ordered_packages() {
  local list
  for list in */CMakeLists.txt; do
    if grep -q '^kovo_folders(' "$list"; then echo "${list%/CMakeLists.txt}"; fi
  done | LC_ALL=C sort
}

# check_package <package>: its maximum and upward includes are <NAME>_MAX_UP and <NAME>_ALLOWED
# above, NAME the package's name in capitals without "kovo_", with those that --allow adds.
check_package() {
  local package=$1 name max_var allowed_var max_up allowed line
  name=${package#kovo_}
  name=${name^^}
  max_var=${name}_MAX_UP
  allowed_var=${name}_ALLOWED
  max_up=${!max_var:-0}
  allowed=${!allowed_var:-}
  while IFS= read -r line; do
    if [[ -n $line && ${line%% *} == "$package" ]]; then
      allowed+=$'\n'"${line#* }"
      max_up=$((max_up + 1))
    fi
  done <<<"$extra_allowed"

  local words order root_sources
  words=$(folder_words "$package")
  order=$(awk '$0 == "ROOT" { exit } { print }' <<<"$words")
  root_sources=$(awk 'on { print } $0 == "ROOT" { on = 1 }' <<<"$words")
  if [[ -z "$order" ]]; then
    echo "include-order: no folders in the kovo_folders call of $package/CMakeLists.txt" >&2
    return 1
  fi

  local sources
  sources=$(find "$package" \( -path "$package/tests" -o -path "$package/*/tests" -o -path "$package/fuzz" \
    -o -path "$package/*/fuzz" -o -path "$package/bench" -o -path "$package/*/bench" \) -prune -o \
    \( -name '*.cpp' -o -name '*.hpp' \) -print | LC_ALL=C sort)
  # (A batch of files without a matching include is not a failure.)
  { xargs -r grep -Hn "^#include \"$package/" <<<"$sources" || true; } |
    awk -v package="$package" -v order="$order" -v allowed="$allowed" -v max_up="$max_up" \
      -v root_sources="$root_sources" -v sources="$sources" '
      function folder_of(path,   f) {
        f = path
        sub("^" package "/", "", f)
        if (f !~ /\//) return "."
        sub(/\/[^\/]*$/, "", f)
        return f
      }
      function short(path,   s) {
        s = path
        sub("^" package "/", "", s)
        return s
      }
      # The keys of a set in byte order, into out[1..n]; returns n.
      function sorted(set, out,   key, n, i, j, t) {
        n = 0
        for (key in set) out[++n] = key
        for (i = 2; i <= n; i++) {
          t = out[i]
          for (j = i - 1; j >= 1 && out[j] > t; j--) out[j + 1] = out[j]
          out[j + 1] = t
        }
        return n
      }
      # "a -> b: the first include that makes the edge", with the count of the others.
      function edge_line(a, b,   s) {
        s = node[a] " -> " node[b] ": " example[a, b]
        if (count[a, b] > 1) s = s " (and " (count[a, b] - 1) " more)"
        return s
      }
      BEGIN {
        n = split(order, list, "\n")
        nodes = 0
        for (i = 1; i <= n; i++) { rank[list[i]] = i; node[++nodes] = list[i]; id[list[i]] = nodes }
        # The root assembles everything, unless the sources stand there.
        root_listed = ("." in rank)
        if (!root_listed) { rank["."] = n + 1; node[++nodes] = "."; id["."] = nodes }
        m = split(allowed, lines, "\n")
        for (i = 1; i <= m; i++) {
          if (lines[i] == "") continue
          split(lines[i], w, " ")
          key = w[1] " " w[2]
          why = lines[i]
          sub(/^[^ ]+ [^ ]+ /, "", why)
          reason[key] = why
        }
        split(root_sources, r, "\n")
        for (i in r) may_sit_at_root[r[i]] = 1
        k = split(sources, source, "\n")
        for (i = 1; i <= k; i++) {
          if (source[i] == "") continue
          f = folder_of(source[i])
          held[f] = 1
          if (!(f in rank)) missing[f] = 1
          else if (f == "." && !root_listed && !(short(source[i]) in may_sit_at_root)) stray[short(source[i])] = 1
        }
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
        if (from != to) {
          a = id[from]; b = id[to]
          if (!((a, b) in example)) example[a, b] = short(file) " includes " short(header)
          count[a, b]++
          reach[a, b] = 1
        }
        if (rank[to] <= rank[from]) next
        key = short(file) " " short(header)
        if (key in reason) {
          seen[key] = 1
          up++
          listed[up] = "  " short(file) " -> " short(header) ": " reason[key]
        } else {
          bad++
          offending[bad] = "  " file ":" line ": #include \"" header "\" (" from " -> " to ")"
        }
      }
      END {
        failed = 0
        k = sorted(missing, names)
        for (i = 1; i <= k; i++) {
          print "folder not in the order of " package "/CMakeLists.txt (its kovo_folders call): " names[i]
          failed = 1
        }
        for (i = 1; i <= n; i++) {
          if (!(list[i] in held)) {
            print "folder in the order of " package "/CMakeLists.txt that holds no source: " list[i]
            failed = 1
          }
        }
        k = sorted(stray, names)
        for (i = 1; i <= k; i++) {
          print "source at the root of " package "/ (it goes in the folder of its concern): " names[i]
          failed = 1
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

        # Circles: the folders that reach one another (the closure of the include graph) form one;
        # each include up the order between two of its folders closes it, and the shortest way
        # back down from the included folder to the including one, inside the circle, shows it.
        for (c = 1; c <= nodes; c++)
          for (a = 1; a <= nodes; a++)
            if ((a, c) in reach)
              for (b = 1; b <= nodes; b++)
                if ((c, b) in reach) reach[a, b] = 1
        for (a = 1; a <= nodes; a++) {
          if (a in circle_of) continue
          circle_of[a] = a
          size[a] = 1
          members[a] = node[a]
          for (b = a + 1; b <= nodes; b++) {
            if (!(b in circle_of) && ((a, b) in reach) && ((b, a) in reach)) {
              circle_of[b] = a
              size[a]++
              members[a] = members[a] " " node[b]
            }
          }
        }
        for (a = 1; a <= nodes; a++) {
          if (circle_of[a] != a || size[a] < 2) continue
          failed = 1
          print "circle between the folders of " package " (break it by moving the shared piece down, or join the folders that are one concern): " members[a]
          for (u = a; u <= nodes; u++) {
            if (circle_of[u] != a) continue
            for (v = 1; v <= nodes; v++) {
              if (!((u, v) in example) || circle_of[v] != a || rank[node[v]] <= rank[node[u]]) continue
              print "  closed by " edge_line(u, v)
              # Breadth first from v to u over the folders of the circle.
              split("", before)
              head = 1; tail = 1; queue[1] = v; before[v] = 0
              while (head <= tail && !(u in before)) {
                x = queue[head++]
                for (y = 1; y <= nodes; y++) {
                  if (((x, y) in example) && circle_of[y] == a && !(y in before)) { before[y] = x; queue[++tail] = y }
                }
              }
              steps = 0
              for (x = u; x != v; x = before[x]) way[++steps] = x
              for (i = steps; i >= 1; i--) {
                x = way[i]
                print "    back " edge_line(before[x], x)
              }
            }
          }
        }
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

if ((orders_only)); then
  for package in $(ordered_packages); do
    echo "$package $(folder_words "$package" | awk '$0 == "ROOT" { exit } { print }' | tr '\n' ' ' | sed 's/ $//')"
  done
  exit 0
fi

status=0
packages=$(ordered_packages)
if [[ -z "$packages" ]]; then
  echo "include-order: no package of $(pwd) orders its folders (kovo_folders)" >&2
  exit 1
fi
for package in $packages; do
  check_package "$package" || status=1
done
check_stems || status=1
exit "$status"
