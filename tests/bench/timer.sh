#!/usr/bin/env bash
# The benchmark's process timer: one line per command in the order given, with figures that
# can be true (a run that sleeps 30 ms takes at least that long on the wall and little CPU); a
# command that ends otherwise than with its status (0, or the one given with --status) or cannot
# be started ends it with status 1 and its name.
#   timer.sh TIMER
set -uo pipefail

timer=$(realpath "$1")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck disable=SC2016
mapfile -t lines < <("$timer" 3 -- sleep 0.03 -- sh -c 'i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done')
if [ "${#lines[@]}" -ne 2 ]; then
  fail "expected 2 lines, got: ${lines[*]}"
else
  read -r w wall c cpu s sys p peak <<<"${lines[0]}"
  [ "$w $c $s $p" = "wall cpu sys peak" ] || fail "format: ${lines[0]}"
  awk -v t="$wall" -v u="$cpu" -v s="$sys" 'BEGIN { exit !(t >= 30 && t < 1000 && u < 20 && s <= u) }' ||
    fail "sleep 0.03: ${lines[0]}"
  [ "$peak" -gt 0 ] || fail "no peak memory: ${lines[0]}"
  read -r _ _ _ cpu _ _ _ _ <<<"${lines[1]}"
  awk -v u="$cpu" 'BEGIN { exit !(u > 1) }' || fail "a busy loop shows no CPU time: ${lines[1]}"
fi

cases=(
  "false|ended with status 1"
  "sh -c 'kill -TERM \$\$'|ended with signal 15"
  "/nonexistent/command|cannot start /nonexistent/command"
  "--status 1 true|ended with status 0"
)
for case in "${cases[@]}"; do
  command=${case%%|*}
  expected=${case#*|}
  output=$(eval "\"\$timer\" 2 -- $command" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "$command: status $status"
  [[ $output == *"$expected"* ]] || fail "$command: message: $output"
done
"$timer" 2 -- --status 1 false -- true >/dev/null || fail "an expected status other than 0 fails"
for usage in "" "0 -- true" "2 true" "2 --" "2 -- true --"; do
  # shellcheck disable=SC2086
  "$timer" $usage >/dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] || fail "arguments '$usage': status $status, not the usage's 2"
done

[ "$failures" -eq 0 ] && echo "timer: figures, failures and usage as expected"
[ "$failures" -eq 0 ]
