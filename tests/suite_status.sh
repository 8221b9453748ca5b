#!/usr/bin/env bash
# Runs a test program on some of its cases and ends as it ended, but for a
# run in which every case skipped itself (a child's entry point, a test that
# needs what this machine lacks): status 77, which ctest reports as skipped.
# A skipped case beside cases that passed leaves the run passed; its
# "[  SKIPPED ]" line is in the output.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/kel-suite.XXXXXX")
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$out" && ! grep -q '^\[       OK \]' "$out"; then
  exit 77
fi
exit "$rc"
