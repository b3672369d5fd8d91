#!/usr/bin/env bash
# Runs the fuzz targets of the `fuzz` preset (build it first: cmake --preset fuzz &&
# cmake --build --preset fuzz).
#   fuzz/run.sh ci               the bounded run of the test command: fixed seeds, about a minute
#   fuzz/run.sh long [SECONDS [JOBS]]  a long local run in parallel (default 1800 s per target
#                                on every core), keeping its corpora in build/fuzz/corpus-*
#   fuzz/run.sh assemble N [SEED]  compiles N generated valid programs, links them with gcc
#                                and runs them; fails when one does not assemble or dies by a signal
# Any crash, sanitizer report, leak, input slower than a second or memory above the limit fails
# the run; the input that caused it is kept in build/fuzz/artifacts/. Each fuzzer's own output
# goes to build/fuzz/logs/NAME.log; the run prints one line per fuzzer (and the log's end when
# it fails).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
artifacts=$build/artifacts
logs=$build/logs
mkdir -p "$artifacts" "$logs"
common=(-timeout=1 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1
        -artifact_prefix="$artifacts/")

# Runs one fuzzer with its output in its log, then prints one summary line from libFuzzer's
# closing figures, or the end of the log when the fuzzer failed.
fuzz() {
  local name=$1 log=$logs/$1.log start=$SECONDS
  shift
  if ! "$build/fuzz/$name" "$@" >"$log" 2>&1; then
    echo "$name failed after $((SECONDS - start)) s; the end of $log:"
    tail -n 60 "$log"
    return 1
  fi
  local runs cov corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  echo "$name: ${runs:-?} inputs in $((SECONDS - start)) s, coverage ${cov:-?}," \
    "corpus ${corpus:-?} inputs, no failure (log: $log)"
}

# The seed corpus: every golden program (their bytes also steer the valid-program generator).
seeds() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  find tests/programs -name '*.velk' -print0 | sort -z | while IFS= read -r -d '' p; do
    cp "$p" "$dir/$(echo "$p" | tr '/' '_')"
  done
  printf 'begin\n  skip\nend\n' >"$dir/minimal.velk"
}

assemble() {
  local count=$1 first=${2:-1}
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/velk-fuzz-XXXXXX")
  trap 'rm -rf "$work"' RETURN
  local failed=0 linked=0 compiler=$PWD/$build/velk-compiler
  for ((seed = first; seed < first + count; seed++)); do
    "$build/fuzz/velk-generate-valid" "$seed" >"$work/p.velk"
    if ! (cd "$work" && "$compiler" p.velk >out 2>&1); then
      echo "seed $seed: the valid program was rejected:"
      cat "$work/out" "$work/p.velk"
      failed=1
      continue
    fi
    # Until code generation is wired in, the output file is empty and there is nothing to link.
    [ -s "$work/p.s" ] || continue
    if ! gcc -z noexecstack -o "$work/prog" "$work/p.s" 2>"$work/link"; then
      echo "seed $seed: the output does not assemble and link:"
      cat "$work/link"
      cp "$work/p.velk" "$artifacts/unassembled-$seed.velk"
      failed=1
      continue
    fi
    linked=$((linked + 1))
    local status=0
    timeout 10 "$work/prog" </dev/null >/dev/null 2>&1 || status=$?
    # Programs end normally, by a runtime error (255) or by exit with a value below 100.
    if [ "$status" -ge 100 ] && [ "$status" -ne 255 ]; then
      echo "seed $seed: the linked program ended with status $status"
      cp "$work/p.velk" "$artifacts/died-$seed.velk"
      failed=1
    fi
  done
  echo "assembled, linked and ran $linked of $count generated programs"
  return "$failed"
}

case "${1:-}" in
  ci)
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/velk-fuzz-corpus-XXXXXX")
    trap 'rm -rf "$corpus"' EXIT
    seeds "$build/seeds"
    mkdir -p "$corpus/compiler" "$corpus/valid"
    # The entropic schedule costs more than it finds in a run this short.
    fuzz velk-fuzz-compiler "${common[@]}" -seed=1 -max_total_time=40 -entropic=0 \
      -dict=fuzz/velk.dict "$corpus/compiler" "$build/seeds"
    fuzz velk-fuzz-valid "${common[@]}" -seed=1 -max_total_time=15 -entropic=0 \
      "$corpus/valid" "$build/seeds"
    assemble 20
    ;;
  long)
    seconds=${2:-1800}
    jobs=${3:-$(nproc 2>/dev/null || echo 4)}
    seeds "$build/seeds"
    mkdir -p "$build/corpus-compiler" "$build/corpus-valid"
    fuzz velk-fuzz-compiler "${common[@]}" -max_total_time="$seconds" \
      -fork="$jobs" -dict=fuzz/velk.dict "$build/corpus-compiler" "$build/seeds"
    fuzz velk-fuzz-valid "${common[@]}" -max_total_time="$seconds" -fork="$jobs" \
      "$build/corpus-valid" "$build/seeds"
    assemble 500
    ;;
  assemble)
    assemble "${2:?count}" "${3:-1}"
    ;;
  *)
    echo "usage: fuzz/run.sh ci | long [SECONDS [JOBS]] | assemble N [SEED]" >&2
    exit 2
    ;;
esac
