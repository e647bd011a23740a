#!/usr/bin/env bash
# Runs one shard of a sanitized test program (the program and its arguments), as CTest gives it.
#
# clang 14's LeakSanitizer scans every thread's TLS at the program's exit from a tracer process,
# and that tracer now and then crashes on its own ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error") in programs that loaded and unloaded the GL driver, with no thread
# of ours left. That is the leak checker failing, not the program: when every test of the shard
# passed and the only error is that crash, the shard runs once more, whose result stands. A leak
# report, a sanitizer error or a failed test is never run again.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" >"$log" 2>&1
  status=$?
  cat "$log"
  if [[ $status -ne 0 && $attempt -eq 1 ]] &&
    grep -q "Tracer caught signal" "$log" &&
    grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
    grep -q "^\[  PASSED  \]" "$log" &&
    ! grep -q -E "^\[  FAILED  \]|ERROR: (Leak|Address)Sanitizer|runtime error:" "$log"; then
    echo "sanitized-test: every test passed, then LeakSanitizer's tracer crashed at the exit; the shard runs again"
    continue
  fi
  exit "$status"
done
