#!/usr/bin/env bash
# Prints "<passed> <failed>" for a test run:
#   test-counts.sh ctest <log>        from the closing line of a CTest log (one test to a process)
#   test-counts.sh results <folder>   from the gtest result files (*.xml) in the folder, as the
#                                     sanitizer's shards write them: a test case with a failure
#                                     is failed, one run to completion passed; skipped and
#                                     disabled ones are neither.
set -euo pipefail
case ${1:-} in
  ctest)
    sed -n -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$2" | tail -n 1 |
      awk '{ print $2 - $1, $1 } END { if (NR == 0) print 0, 0 }'
    ;;
  results)
    shopt -s nullglob
    files=("$2"/*.xml)
    if ((${#files[@]} == 0)); then
      echo "0 0"
      exit 0
    fi
    awk '
      function close_case() { if (open) { if (failed) f++; else if (done) p++ } open = 0 }
      /<testcase / {
        close_case()
        open = 1; failed = 0
        done = ($0 ~ /status="run"/ && $0 ~ /result="completed"/)
        if ($0 ~ /\/>[[:space:]]*$/) close_case()
        next
      }
      open && /<failure/ { failed = 1 }
      open && /<\/testcase>/ { close_case() }
      END { close_case(); print p + 0, f + 0 }
    ' "${files[@]}"
    ;;
  *)
    echo "usage: test-counts.sh ctest <log> | results <folder>" >&2
    exit 2
    ;;
esac
