#!/usr/bin/env bash
# The benchmark's dense workload and its C twin, at a small size and several seeds: the Velk
# program compiles, the same arguments give the same bytes, and the linked program prints
# exactly what the C twin prints when gcc builds it. Where tcc is installed, `tcc -c` (what the
# benchmark compares with) takes the twin too.
#   denseTwin.sh COMPILER GENERATOR
set -uo pipefail

compiler=$(realpath "$1")
generate=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-dense-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for seed in 1 2 3 4 5; do
  lines=$((300 * seed))
  "$generate" "$lines" "$seed" dense.velk dense.c || { fail "seed $seed: generator failed"; continue; }
  "$generate" "$lines" "$seed" again.velk again.c
  cmp -s dense.velk again.velk && cmp -s dense.c again.c || fail "seed $seed: output not deterministic"
  count=$(wc -l <dense.velk)
  slack=$((lines / 10 + 100))
  [ "$count" -ge $((lines - slack)) ] && [ "$count" -le $((lines + slack)) ] ||
    fail "seed $seed: $count lines for $lines asked"
  "$compiler" dense.velk >compiler.out 2>&1 || { fail "seed $seed: compiler: $(head -c 400 compiler.out)"; continue; }
  gcc -z noexecstack -o velk-program dense.s || { fail "seed $seed: the assembly does not link"; continue; }
  gcc -std=c99 -w -o c-program dense.c || { fail "seed $seed: gcc rejects the twin"; continue; }
  ./velk-program >velk.out; velk_status=$?
  ./c-program >c.out; c_status=$?
  [ "$velk_status" -eq 0 ] && [ "$c_status" -eq 0 ] ||
    fail "seed $seed: statuses $velk_status (Velk) and $c_status (C)"
  [ -s velk.out ] || fail "seed $seed: the program printed nothing"
  cmp -s velk.out c.out || fail "seed $seed: the two programs print differently"
  if command -v tcc >/dev/null; then
    tcc -c -o dense.o dense.c || fail "seed $seed: tcc -c rejects the twin"
  fi
done

[ "$failures" -eq 0 ] && echo "dense workload: 5 seeds compiled, run and compared"
[ "$failures" -eq 0 ]
