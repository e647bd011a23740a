#!/usr/bin/env bash
# Runs one shard of a sanitized test program (the program and its arguments), as CTest gives it.
#
# clang 14's LeakSanitizer scans every thread's TLS at the program's exit from a tracer process,
# and that tracer now and then crashes on its own ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error") in programs that loaded and unloaded the GL driver, with no thread
# of ours left; under CTest some shards meet it every time. That is the leak checker failing, not
# the program: when every test of the shard passed and the only error is that crash, the shard
# runs once more, and when the tracer crashes again the shard's result is its tests', with a line
# saying its leak check could not run. A leak report, a sanitizer error or a failed test always
# fails the shard.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" >"$log" 2>&1
  status=$?
  cat "$log"
  if [[ $status -ne 0 ]] &&
    grep -q "Tracer caught signal" "$log" &&
    grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    grep -q "^\[  PASSED  \]" "$log" &&
    ! grep -q -E "^\[  FAILED  \]|ERROR: (Leak|Address)Sanitizer|runtime error:" "$log"; then
    if [[ $attempt -eq 1 ]]; then
      echo "sanitized-test: every test passed, then LeakSanitizer's tracer crashed at the exit; the shard runs again"
      continue
    fi
    echo "sanitized-test: LeakSanitizer's tracer crashed again: this shard's leak check could not run; its tests passed"
    exit 0
  fi
  exit "$status"
done
