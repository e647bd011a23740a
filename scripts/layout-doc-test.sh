#!/usr/bin/env bash
# The layout section of docs/developing.md (from "## Layout" to the next section) against the
# folder orders of the packages' CMakeLists.txt (their kovo_folders calls, as include-order.sh
# reads them). A package's places in the section are its row of the table ("| `<package>/` |") and
# its item of the module list ("- `<package>`", or "- `kovo_<package>`"), the item with its
# sub-items. Every folder on a package's list (its root, `.`, aside) is named in its places as a
# code span of its path from the package's folder and a slash (`world/tick/`); in each place the
# folders come in the list's order, each counted where it is first named, a folder that holds only
# listed folders (`menu/`) standing where its first one stands; and no place names a folder of the
# package that is not on its list (paths under tests/ and fuzz/ aside). Prints each fault; exits 1
# on any.
#   bash scripts/layout-doc-test.sh [<checkout>]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
page=$root/docs/developing.md

orders=$(bash "$root/scripts/include-order.sh" --tree "$root" --orders)
if [[ -z "$orders" ]]; then
  echo "layout-doc-test: no package of $root orders its folders" >&2
  exit 1
fi

awk '/^## Layout$/ { on = 1; next } on && /^## / { exit } on' "$page" |
  awk -v orders="$orders" '
    # The code spans of a text that name folders, in order, into out[1..n]; returns n.
    function folders_named(text, out,   n, span) {
      n = 0
      while (match(text, /`[^`]*`/)) {
        span = substr(text, RSTART + 1, RLENGTH - 2)
        text = substr(text, RSTART + RLENGTH)
        if (span ~ /^[a-z0-9_]+(\/[a-z0-9_]+)*\/$/) out[++n] = span
      }
      return n
    }
    # Checks one place of a package; notes the folders it names.
    function check_place(package, what, text,   n, spans, i, folder, r, last, last_folder, seen, f) {
      n = folders_named(text, spans)
      last = 0
      split("", seen)
      for (i = 1; i <= n; i++) {
        folder = spans[i]
        if (index(folder, package "/") == 1) folder = substr(folder, length(package) + 2)
        if (folder == "" || folder ~ /(^|\/)(tests|fuzz)\//) continue
        sub(/\/$/, "", folder)
        if (folder in seen) continue
        seen[folder] = 1
        if ((package, folder) in rank) r = rank[package, folder]
        else {
          r = 0
          for (f = 1; f <= count[package]; f++) {
            if (index(folder_at[package, f], folder "/") == 1) { r = f; break }
          }
          if (r == 0) {
            print "docs/developing.md: the " what " of " package " names " folder "/, which is not on its list of folders (" package "/CMakeLists.txt): " list_of[package]
            failed = 1
            continue
          }
        }
        named[package, folder] = 1
        if (r < last) {
          print "docs/developing.md: the " what " of " package " names " folder "/ after " last_folder "/, which the list of " package "/CMakeLists.txt puts above it: " list_of[package]
          failed = 1
        } else { last = r; last_folder = folder }
      }
    }
    BEGIN {
      packages = split(orders, lines, "\n")
      for (p = 1; p <= packages; p++) {
        k = split(lines[p], w, " ")
        package[p] = w[1]
        list_of[w[1]] = ""
        count[w[1]] = k - 1
        for (i = 2; i <= k; i++) {
          rank[w[1], w[i]] = i - 1
          folder_at[w[1], i - 1] = w[i]
          list_of[w[1]] = list_of[w[1]] (i > 2 ? " " : "") w[i]
        }
      }
    }
    # A row of the table, and an item of the module list with its continuation and sub-items.
    /^\| `[^`]*\/` \|/ {
      item = ""
      name = $0
      sub(/^\| `/, "", name); sub(/\/`.*$/, "", name)
      row[name] = $0
      next
    }
    /^- `[^`]*`/ {
      item = $0
      sub(/^- `/, "", item); sub(/`.*$/, "", item)
      text[item] = $0
      next
    }
    item != "" && /^  / { text[item] = text[item] " " $0; next }
    { item = "" }
    END {
      failed = 0
      for (p = 1; p <= packages; p++) {
        name = package[p]
        places = 0
        if (name in row) { check_place(name, "row of the table", row[name]); places++ }
        for (key in text) {
          if (key == name || key == "kovo_" name) { check_place(name, "item of the module list", text[key]); places++ }
        }
        if (places == 0) {
          print "docs/developing.md: the layout section has no row and no item for " name
          failed = 1
          continue
        }
        for (f = 1; f <= count[name]; f++) {
          folder = folder_at[name, f]
          if (folder != "." && !((name, folder) in named)) {
            print "docs/developing.md: the layout section leaves out " name "/" folder "/ (" name "/CMakeLists.txt lists it)"
            failed = 1
          }
        }
      }
      exit failed
    }'
