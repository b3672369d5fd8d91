#!/usr/bin/env bash
# The benchmark (not a test): builds the release preset, generates programs of 10k, 100k and 1M
# lines and reports for each the time and peak memory of every stage (velk-bench), the whole
# compiler's time and peak memory as a process, and the time `as` takes on the output.
#   bench/run.sh [LINES...]      default: 10000 100000 1000000
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=$PWD/build/release
work=$bin/bench-programs
mkdir -p "$work"

sizes=("$@")
((${#sizes[@]})) || sizes=(10000 100000 1000000)

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
for lines in "${sizes[@]}"; do
  program=$work/bench-$lines.velk
  "$bin/bench/velk-bench-generate" "$lines" >"$program"
  echo
  echo "== $lines lines ($(du -h "$program" | cut -f1))"
  if ! "$bin/bench/velk-bench" "$program" "$work/stages-$lines.s"; then
    echo "the compiler rejected the generated program"
    continue
  fi
  # The real compiler, best of three runs, as a process: wall seconds and peak resident memory.
  best=""
  for _ in 1 2 3; do
    measured=$(cd "$work" && /usr/bin/time -f '%e %M' "$bin/velk-compiler" "bench-$lines.velk" \
      2>&1 >/dev/null | tail -1)
    if [ -z "$best" ] || awk -v a="${measured% *}" -v b="${best% *}" 'BEGIN{exit !(a<b)}'; then
      best=$measured
    fi
  done
  echo "velk-compiler      $(awk -v t="${best% *}" 'BEGIN{printf "%9.1f ms", t*1000}')   peak $((${best#* } / 1024)) MB (whole process, best of 3)"
  as_time=$( { /usr/bin/time -f '%e' as -o "$work/bench-$lines.o" "$work/bench-$lines.s"; } 2>&1 | tail -1)
  echo "as                 $(awk -v t="$as_time" 'BEGIN{printf "%9.1f ms", t*1000}')   ($(du -h "$work/bench-$lines.s" | cut -f1) of assembly)"
done
