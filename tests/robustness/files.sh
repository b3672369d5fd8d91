#!/usr/bin/env bash
# The output file under the accidents of real use, through the real compiler: killed while it
# writes, two compilers writing one name, an input that is or becomes a FIFO, a file size limit.
# Whatever happens, the output name shows a complete result or what stood there before, and no
# temporary file is left.
#   files.sh CASE COMPILER GENERATOR     CASE: signals | race | fifo | size-limit
# GENERATOR is velk-bench-generate, which writes a valid program of about N lines.
# Timing is never assumed: a kill may land at any moment and every outcome but a wrong file is
# accepted.
set -uo pipefail
shopt -s nullglob dotglob

case_name=$1
compiler=$(realpath "$2")
generate=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-files-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Fails when `dir` holds a name other than the given ones: a temporary file shows here.
check_only() {
  local dir=$1 context=$2 path left=""
  shift 2
  for path in "$dir"/*; do
    [[ " $* " == *" ${path##*/} "* ]] || left+=" ${path##*/}"
  done
  [ -z "$left" ] || fail "$context: left behind:$left"
}

# What the output name holds: "absent", "reference", "old" or "other".
output_state() {
  local dir=$1
  if [ ! -e "$dir/prog.s" ]; then
    echo absent
  elif cmp -s "$dir/prog.s" reference.s; then
    echo reference
  elif [ -e old.s ] && cmp -s "$dir/prog.s" old.s; then
    echo old
  else
    echo other
  fi
}

# The compiler in `dir` on prog.velk, in the background, with the ending signals at their
# default whatever this shell inherited (a background job of a script ignores SIGINT).
start_compiler() {
  local dir=$1
  (cd "$dir" && exec env --default-signal=INT,TERM,HUP,PIPE "$compiler" prog.velk \
    >/dev/null 2>stderr) &
  pid=$!
}

# A program whose assembly takes the compiler a while to write, its reference output from an
# uninterrupted run, and an older, larger output that a torn write would show the tail of.
prepare() {
  local lines=$1
  "$generate" "$lines" >prog.velk
  local start
  start=$(date +%s.%N)
  "$compiler" prog.velk || exit 1
  duration=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  mv prog.s reference.s
  "$generate" $((lines * 3 / 2)) >older.velk
  "$compiler" older.velk || exit 1
  mv older.s old.s
}

signals() {
  local duration
  prepare 100000
  mkdir run
  cp prog.velk run/
  local signal moment over state status writing=0
  local -A seen=()
  # Fractions of the time an uninterrupted run took, and moments found by watching for the
  # temporary file, so that some kills land while it is written however fast or loaded the
  # machine is.
  for signal in INT TERM HUP PIPE; do
    for over in no yes; do
      for moment in 0.3 0.9 write write+0.05 1.1; do
        rm -f run/prog.s run/.prog.s.* run/stderr
        [ "$over" = yes ] && cp old.s run/prog.s
        start_compiler run
        if [ "${moment%%+*}" = write ]; then
          for _ in $(seq 2000); do
            compgen -G "run/.prog.s.*" >/dev/null && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.005
          done
          [ "$moment" = write ] || sleep "${moment#write+}"
        else
          sleep "$(awk -v t="$duration" -v f="$moment" 'BEGIN { print t * f }')"
        fi
        compgen -G "run/.prog.s.*" >/dev/null && writing=$((writing + 1))
        kill -s "$signal" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=$?
        state=$(output_state run)
        seen[$state]=$((${seen[$state]:-0} + 1))
        local context="SIG$signal at $moment, over an old output: $over (status $status, $state)"
        check_only run "$context" prog.velk prog.s stderr
        case "$status" in
          0) [ "$state" = reference ] || fail "$context: success without the complete output" ;;
          $((128 + $(kill -l "$signal")))) ;;
          *) fail "$context: neither success nor the signal's status" ;;
        esac
        case "$state" in
          reference) ;;
          old) [ "$over" = yes ] || fail "$context: an old output from nowhere" ;;
          absent) [ "$over" = no ] || fail "$context: the old output was removed" ;;
          *) fail "$context: the output is neither complete nor the old one" ;;
        esac
      done
    done
  done
  echo "kills while the temporary file was there: $writing;" \
    "outputs found: ${seen[reference]:-0} complete, ${seen[old]:-0} old, ${seen[absent]:-0} none"
}

race() {
  mkdir a b
  # Programs of the same shape, so that the two runs write at about the same time, whose
  # outputs differ all along and in size.
  "$generate" 40000 >a/prog.velk
  sed 's/% 100/% 1000/' a/prog.velk >b/prog.velk
  "$compiler" a/prog.velk || exit 1
  mv prog.s a.s
  "$compiler" b/prog.velk || exit 1
  mv prog.s b.s
  cmp -s a.s b.s && fail "the two programs give the same output"
  local round status_first status_second
  for round in $(seq 8); do
    rm -f prog.s
    ((round % 2 == 0)) && printf 'old\n' >prog.s
    # Each starts first in turn.
    local first=a second=b
    ((round % 4 < 2)) || { first=b second=a; }
    "$compiler" $first/prog.velk &
    local pid_first=$!
    "$compiler" $second/prog.velk &
    local pid_second=$!
    wait "$pid_first"
    status_first=$?
    wait "$pid_second"
    status_second=$?
    if [ "$status_first" != 0 ] || [ "$status_second" != 0 ]; then
      fail "round $round: statuses $status_first $status_second"
    fi
    cmp -s prog.s a.s || cmp -s prog.s b.s || fail "round $round: the output is neither result"
    check_only . "round $round" a b a.s b.s prog.s
  done
}

fifo() {
  printf 'begin\n  println "hello"\nend\n' >regular
  local status err rejection
  rejection=$(printf 'Error: File must be a regular file\nTry --help for more information.')
  # A FIFO that no one ever writes: rejected at once.
  mkfifo prog.velk
  timeout 20 "$compiler" prog.velk >/dev/null 2>stderr
  status=$?
  err=$(cat stderr)
  if [ "$status" != 1 ] || [ "$err" != "$rejection" ]; then
    fail "a FIFO as input: status $status, $err"
  fi
  rm prog.velk

  # The input swapped between a regular file and a FIFO while compilers start: each ends within
  # seconds, compiled or with the same rejection.
  cp regular prog.velk
  (
    while :; do
      cp regular next.velk && mv -f next.velk prog.velk
      mkfifo next.fifo && mv -f next.fifo prog.velk
    done
  ) &
  local swapper=$!
  local run compiled=0 rejected=0
  for run in $(seq 40); do
    timeout 20 "$compiler" prog.velk >/dev/null 2>stderr
    status=$?
    err=$(cat stderr)
    if [ "$status" = 0 ]; then
      compiled=$((compiled + 1))
    elif [ "$status" = 1 ] && [ "$err" = "$rejection" ]; then
      rejected=$((rejected + 1))
    else
      fail "run $run with a swapped input: status $status, $err"
    fi
  done
  kill "$swapper"
  wait "$swapper" 2>/dev/null
  echo "swapped input: $compiled compiled, $rejected rejected"
}

size_limit() {
  "$generate" 30000 >prog.velk
  local over status err
  for over in no yes; do
    rm -f prog.s
    [ "$over" = yes ] && printf 'old\n' >prog.s
    (ulimit -f 1024 && exec "$compiler" prog.velk >/dev/null 2>stderr)
    status=$?
    err=$(cat stderr)
    [ "$status" = 1 ] || fail "over an old output: $over: status $status"
    [ "$err" = "velk-compiler: prog.velk: cannot write output file prog.s: File too large" ] ||
      fail "over an old output: $over: $err"
    if [ "$over" = yes ]; then
      [ "$(cat prog.s)" = old ] || fail "the old output was changed"
    else
      [ ! -e prog.s ] || fail "a partial output was left"
    fi
    check_only . "under ulimit -f, over an old output: $over" prog.velk prog.s stderr
  done
}

case "$case_name" in
  signals) signals ;;
  race) race ;;
  fifo) fifo ;;
  size-limit) size_limit ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
((failures == 0)) || exit 1
echo "$case_name: all checks passed"
