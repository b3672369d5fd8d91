#!/usr/bin/env bash
# The benchmark (not a test). Builds what it needs in the release preset, generates two workloads
# per size and prints markdown tables, ready to paste into docs/BENCHMARK.md:
#   - the project's workload (velk-bench-generate: functions of 24 lines with loops, arrays,
#     pairs, branches, blocks and calls, and a main body calling them), and
#   - the dense workload (velk-bench-dense, seed 1: many small functions, loops, arrays, calls)
#     with its C twin, which `tcc -c` compiles for comparison when tcc is installed.
# For each: the time of every stage and the peak memory (velk-bench, median of the runs), and the
# whole compiler as a process (velk-bench-time: median wall, CPU and system time and peak memory
# of alternated runs, each over the output of the run before); the whole compiler also on the
# project's program without its last line, a syntax error at the very end.
#
#   bench/run.sh [--runs N] [--baseline COMPILER] [LINES...]     default: 10000 100000 1000000
#   bench/run.sh --callgrind [--baseline COMPILER] [LINES...]    default: 10000
#
# --runs N             timed runs per measurement (default 5)
# --baseline COMPILER  another velk-compiler (the one before a change, say), timed alternately
#                      with this one on the same programs
# --callgrind          instead of times, the instructions of each stage, counted by callgrind
#                      with the compiler held to one processor (taskset -c 0), so on one thread
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  awk '/^#   bench/ { p = 1 } /^[^#]/ { p = 0 } p { sub(/^# ?/, ""); print }' "$0"
}

runs=5
baseline=""
callgrind=0
sizes=()
while (($#)); do
  case $1 in
    --runs)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: --runs needs a positive number" >&2; exit 2; }
      runs=$2
      shift 2
      ;;
    --baseline)
      [ -x "${2:-}" ] || { echo "bench/run.sh: --baseline needs an executable compiler" >&2; exit 2; }
      baseline=$(realpath "$2")
      shift 2
      ;;
    --callgrind)
      callgrind=1
      shift
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      [[ $1 =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: not a line count: $1" >&2; usage >&2; exit 2; }
      sizes+=("$1")
      shift
      ;;
  esac
done
if ((!${#sizes[@]})); then
  if ((callgrind)); then sizes=(10000); else sizes=(10000 100000 1000000); fi
fi

# Every tool is looked for before anything runs; a missing one is named with its Debian package.
need() {
  command -v "$1" >/dev/null && return
  echo "bench/run.sh: needs $1 (Debian package $2: apt-get install $2)" >&2
  exit 1
}
need cmake cmake
need ninja ninja-build
need g++ g++
if ((callgrind)); then
  need valgrind valgrind
  need callgrind_annotate valgrind
  need taskset util-linux
fi
have_tcc=0
command -v tcc >/dev/null && have_tcc=1

bin=$PWD/build/release
work=$bin/bench-programs
mkdir -p "$work"
log=$work/build.log
echo "building the release preset (log: ${log#"$PWD"/})" >&2
if ! { cmake --preset release && cmake --build --preset release --target velk-compiler velk-bench \
  velk-bench-generate velk-bench-dense velk-bench-time; } >"$log" 2>&1; then
  tail -20 "$log" >&2
  echo "bench/run.sh: the build failed (log: $log; scripts/dev example installs what it needs)" >&2
  exit 1
fi
compiler=$bin/velk-compiler
timer=$bin/bench/velk-bench-time
compilers=("$compiler")
[ -z "$baseline" ] || compilers+=("$baseline")

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ms() { awk -v t="$1" 'BEGIN { if (t >= 1000) printf "%.2f s", t / 1000; else if (t >= 100) printf "%.0f ms", t; else printf "%.1f ms", t }'; }
mb() { awk -v k="$1" 'BEGIN { m = k / 1024; if (m >= 10) printf "%.0f MB", m; else printf "%.1f MB", m }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else printf "-" }'; }
count() { awk -v n="$1" 'BEGIN { if (n >= 1e9) printf "%.2f G", n / 1e9; else if (n >= 1e6) printf "%.1f M", n / 1e6; else printf "%.0f k", n / 1e3 }'; }
grouped() { awk -v s="$1" 'BEGIN { while (length(s) > 3) { t = "," substr(s, length(s) - 2) t; s = substr(s, 1, length(s) - 3) } print s t }'; }

# Generates both workloads of a size, afresh, so that a changed generator is measured.
generate() {
  local lines=$1
  "$bin/bench/velk-bench-generate" "$lines" >"$work/bench-$lines.velk"
  "$bin/bench/velk-bench-dense" "$lines" 1 "$work/dense-$lines.velk" "$work/dense-$lines.c"
}

workloads=(bench dense)
declare -A title=([bench]="project" [dense]="dense")

echo "Machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//');" \
  "load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M') UTC;" \
  "$(git describe --always --dirty 2>/dev/null || echo 'not a git checkout')."
echo

# The inclusive count of a stage in callgrind_annotate's listing on standard input. FUNCTIONS lists
# the stage's functions as alternatives separated by ";", each a sum of function names joined by
# "+"; a function's first line is its largest (recursive calls come later). Empty when no
# alternative is found whole.
stage_count() {
  awk -v functions="$1" '
    BEGIN { alternatives = split(functions, alt, ";") }
    {
      sub(/^ +/, ""); n = $1; gsub(/,/, "", n)
      f = $0; sub(/^[^ ]+ +\([^)]*\) +[^:]*:/, "", f)
      for (a = 1; a <= alternatives; ++a) {
        parts = split(alt[a], part, "+")
        for (p = 1; p <= parts; ++p)
          if (!((a, p) in seen) && index(f, part[p]) == 1) { seen[a, p] = 1; sum[a] += n; found[a]++ }
      }
    }
    END {
      for (a = 1; a <= alternatives; ++a)
        if (found[a] == split(alt[a], part, "+")) { print sum[a]; exit }
    }'
}

if ((callgrind)); then
  # Reading holds the decoding where the compiler decodes before parsing; where it decodes only
  # what is not ASCII, the front end holds it. The front end is parsing and semantic analysis,
  # which the compiler runs a function at a time.
  stages=("Reading|velk::files::InputFile::readAll+velk::text::decodeUtf8;velk::files::InputFile::readAll"
    "Front end|velk::Main::frontendOfBytes(;velk::Main::frontend("
    "Generation|velk::asmGenerator::generateAsm("
    "Writing|velk::writer::writeFile(")
  header="| Workload | Lines | Compiler |"
  rule="|---|---|---|"
  for stage in "${stages[@]}"; do
    header+=" ${stage%%|*} |"
    rule+="---|"
  done
  echo "Instructions per stage (callgrind, taskset -c 0: one thread; inclusive counts):"
  echo
  echo "$header Whole run |"
  echo "$rule---|"
  for lines in "${sizes[@]}"; do
    generate "$lines"
    for w in "${workloads[@]}"; do
      for c in "${compilers[@]}"; do
        name=velk-compiler
        [ "$c" = "$compiler" ] || name=baseline
        echo "callgrind: ${title[$w]} workload, $lines lines, $name" >&2
        out=$work/callgrind-$w-$lines-$name.out
        if ! (cd "$work" && taskset -c 0 valgrind --tool=callgrind --callgrind-out-file="$out" \
          "$c" "$w-$lines.velk" >/dev/null 2>"$work/callgrind.log"); then
          tail -5 "$work/callgrind.log" >&2
          echo "bench/run.sh: callgrind failed" >&2
          exit 1
        fi
        rm -f "$work/$w-$lines.s"
        annotated=$(callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null)
        row="| ${title[$w]} | $(grouped "$lines") | $name |"
        for stage in "${stages[@]}"; do
          n=$(stage_count "${stage#*|}" <<<"$annotated")
          if [ -n "$n" ]; then row+=" $(count "$n") |"; else row+=" ? |"; fi
        done
        total=$(awk '/PROGRAM TOTALS/ { gsub(/,/, "", $1); print $1; exit }' <<<"$annotated")
        echo "$row $(count "$total") |"
      done
    done
  done
  echo
  echo "A ? marks a stage whose function was not found (renamed, or inlined into its caller)."
  exit 0
fi

# Appends the stage row of a workload and size to stage_rows; the stage names come from
# velk-bench's lines "STAGE  MS ms  peak MB MB", so a stage it adds gets a column.
measure_stages() {
  local w=$1 lines=$2 name t sum=0 peak row
  local program=$work/$w-$lines.velk output=$work/stages-$w-$lines.s samples=$work/stages.txt
  : >"$samples"
  for _ in $(seq "$runs"); do
    if ! "$bin/bench/velk-bench" "$program" "$output" >"$work/stages.out"; then
      cat "$work/stages.out" >&2
      echo "bench/run.sh: the compiler rejected the generated program $program" >&2
      exit 1
    fi
    sed -nE 's/^(.*[^ ]) +([0-9.]+) ms +peak +([0-9]+) MB.*/\1|\2|\3/p' "$work/stages.out" \
      >>"$samples"
  done
  if [ ! -s "$samples" ]; then
    cat "$work/stages.out" >&2
    echo "bench/run.sh: no stage lines (\"STAGE  MS ms  peak MB MB\") in velk-bench's output" >&2
    exit 1
  fi
  mapfile -t names < <(cut -d'|' -f1 "$samples" | awk '!seen[$0]++')
  ((${#stage_names[@]})) || stage_names=("${names[@]}")
  row="| ${title[$w]} | $(grouped "$lines") |"
  for name in "${names[@]}"; do
    t=$(awk -F'|' -v s="$name" '$1 == s { print $2 }' "$samples" | median)
    sum=$(awk -v a="$sum" -v b="$t" 'BEGIN { print a + b }')
    row+=" $(ms "$t") |"
  done
  peak=$(awk -F'|' -v s="${names[-1]}" '$1 == s { print $3 * 1024 }' "$samples" | median)
  row+=" $(ms "$sum") | $(mb "$peak") | $(mb $(($(stat -c %s "$program") / 1024))) |"
  stage_rows+=("$row $(mb $(($(stat -c %s "$output") / 1024))) |")
  rm -f "$output"
}

# Appends the whole-compile rows of a program to whole_rows: this compiler, the baseline and,
# given a C twin, tcc -c on it, timed in turns. STATUS is the compilers' expected status.
measure_whole() {
  local workload=$1 lines=$2 program=$3 status=$4 twin=${5:-} k wall cpu sys peak row tcc=()
  local commands=(-- --status "$status" "$compiler" "$program") labels=(velk-compiler)
  if [ -n "$baseline" ]; then
    commands+=(-- --status "$status" "$baseline" "$program")
    labels+=(baseline)
  fi
  if [ -n "$twin" ]; then
    commands+=(-- tcc -c -o "${twin%.c}.o" "$twin")
    labels+=("\`tcc -c\` on the C twin")
  fi
  mapfile -t measured < <(cd "$work" && "$timer" "$runs" "${commands[@]}")
  ((${#measured[@]} == ${#labels[@]})) || { echo "bench/run.sh: timing failed" >&2; exit 1; }
  # The assembly of a million lines takes hundreds of megabytes.
  rm -f "$work/${program%.velk}.s" "$work/${twin%.c}.o"
  [ -z "$twin" ] || read -r _ "tcc[0]" _ "tcc[1]" _ _ _ "tcc[2]" <<<"${measured[-1]}"
  for k in "${!measured[@]}"; do
    read -r _ wall _ cpu _ sys _ peak <<<"${measured[k]}"
    row="| $workload | $(grouped "$lines") | ${labels[k]} | $(ms "$wall") | $(ms "$cpu") |"
    row+=" $(ms "$sys") | $(mb "$peak") |"
    if ((${#tcc[@]})) && ((k < ${#measured[@]} - 1)); then
      row+=" $(ratio "$wall" "${tcc[0]}") | $(ratio "$cpu" "${tcc[1]}") |"
      row+=" $(ratio "$peak" "${tcc[2]}") |"
    else
      row+=" | | |"
    fi
    whole_rows+=("$row")
  done
}

stage_rows=()
whole_rows=()
stage_names=()
for lines in "${sizes[@]}"; do
  echo "measuring $lines lines" >&2
  generate "$lines"
  for w in "${workloads[@]}"; do
    measure_stages "$w" "$lines"
  done
  measure_whole project "$lines" "bench-$lines.velk" 0
  # The same program without its last line, "end": the direct reading gives up at the end and
  # the combinator grammar reads it all again to word the message.
  head -n -1 "$work/bench-$lines.velk" >"$work/error-$lines.velk"
  measure_whole "project, syntax error at the end" "$lines" "error-$lines.velk" 100
  twin=""
  ((!have_tcc)) || twin=dense-$lines.c
  measure_whole dense "$lines" "dense-$lines.velk" 0 "$twin"
done

echo "Stages (velk-bench, median of $runs runs; peak memory after the last stage; source and" \
  "output sizes):"
echo
header="| Workload | Lines |"
rule="|---|---|"
for name in "${stage_names[@]}"; do
  header+=" ${name^} |"
  rule+="---|"
done
echo "$header Sum | Peak memory | Source | Output |"
echo "$rule---|---|---|---|"
printf '%s\n' "${stage_rows[@]}"
echo
echo "Whole compile (velk-bench-time, median of $runs alternated runs, each over an earlier output):"
echo
echo "| Workload | Lines | Compiler | Wall | CPU | System | Peak memory | Wall vs tcc | CPU vs tcc |" \
  "Memory vs tcc |"
echo "|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${whole_rows[@]}"
if ((!have_tcc)); then
  echo
  echo "tcc is not installed (apt-get install tcc): no comparison with \`tcc -c\`."
fi
