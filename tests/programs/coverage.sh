#!/usr/bin/env bash
# Fails when a fixed message text listed in messages.txt appears in no golden sidecar, so every
# message the compiler or a generated program can print is pinned by at least one program. Lines
# starting with "- " list the messages no golden program can show (see messages.txt).
#   coverage.sh PROGRAMS_DIR
set -uo pipefail
root=$1
missing=0
while IFS= read -r message || [ -n "$message" ]; do
  case "$message" in '' | '#'* | '- '*) continue ;; esac
  if ! grep -rqF --include='*.expected' --include='*.run' --include='*.err' -- "$message" "$root"; then
    echo "no golden program shows: $message"
    missing=$((missing + 1))
  fi
done <"$root/messages.txt"
[ "$missing" -eq 0 ] || { echo "$missing message(s) not covered"; exit 1; }
