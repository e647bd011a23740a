#!/usr/bin/env bash
# The link of kovo-game: runs the link command given after the list file, keeps the linker's
# "removing unused section" lines (--print-gc-sections) in that file and passes every other line
# of its error output on. Exits with the link's status.
set -uo pipefail
list=$1
shift
errors=$(mktemp)
"$@" 2>"$errors"
status=$?
grep -v "removing unused section" "$errors" >&2
grep "removing unused section" "$errors" >"$list.new"
mv "$list.new" "$list"
rm -f "$errors"
exit "$status"
