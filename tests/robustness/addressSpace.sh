#!/usr/bin/env bash
# The compiler under a limit on its address space (`ulimit -v`, and `ulimit -d` for RLIMIT_DATA;
# in KiB), as graders and build farms run it: hello and a generated 100k-line program compile at
# every step of a ladder from the smallest limit that works upward, to the same assembly as
# without a limit, with nothing on standard error; below it the run ends with "out of memory" and
# status 1. Just above the floor where the system can load the executable at all, every run
# compiles, runs out of memory or is refused by the loader (127). Never an abort (status 134 or
# 139, "terminate called"). The smallest limits found are printed: they are the README's figures.
# Run on the release build: the sanitizers reserve terabytes of address space of their own.
#   addressSpace.sh COMPILER GENERATOR HELLO.velk [LINES...]
# LINES: more sizes of the generated program whose smallest limits are only searched and printed.
set -uo pipefail
generate=$(realpath "$2")
hello=$(realpath "$3")
source "$(dirname "$0")/common.sh"
needReleaseCompiler "$1"

makeScratch
cd "$work" || exit 1
cp "$hello" hello.velk
"$generate" 100000 >lines.velk || exit 1

failures=0
fail() {
  echo "$1 under ulimit $2: status $status; $(head -c 300 err.txt)"
  failures=$((failures + 1))
}

# Runs the compiler on FILE under `ulimit LIMIT` (say -v 60000); sets `status`, and leaves its
# standard error in err.txt.
compileUnder() {
  rm -f "${1%.velk}.s"
  (
    ulimit $2 || exit 99
    exec "$compiler" "$1"
  ) >out.txt 2>err.txt
  status=$?
}

# FILE, then limits too small for it: the run must end with the diagnostic and no output file.
outOfMemory() {
  local file=$1
  shift
  for limit in "$@"; do
    compileUnder "$file" "$limit"
    if [ "$status" -ne 1 ] || [ "$(cat err.txt)" != "velk-compiler: $file: out of memory" ] ||
      [ -e "${file%.velk}.s" ]; then
      fail "$file" "$limit"
    fi
  done
}

# Whether a run under LIMIT ended as it may: compiled, to the same assembly as without a limit,
# or stopped cleanly for want of memory. Sets `compiled`.
cleanUnder() {
  local file=$1 limit=$2
  compileUnder "$file" "$limit"
  compiled=0
  if [ "$status" -eq 0 ] && [ ! -s err.txt ] && [ ! -s out.txt ] &&
    cmp -s "${file%.velk}.s" "${file%.velk}.reference"; then
    compiled=1
  elif [ "$status" -ne 1 ] || [ "$(cat err.txt)" != "velk-compiler: $file: out of memory" ] ||
    [ -e "${file%.velk}.s" ]; then
    fail "$file" "$limit"
  fi
}

# Sets `found` to the smallest limit of kind FLAG (-v or -d) between LOW (too small) and HIGH
# (enough) under which FILE compiles, to within STEP: a binary search, every run on the way
# ending cleanly.
smallest() {
  local file=$1 flag=$2 low=$3 high=$4 step=$5
  while [ $((high - low)) -gt "$step" ]; do
    local middle=$(((low + high) / 2))
    cleanUnder "$file" "$flag $middle"
    if [ "$compiled" -eq 1 ]; then high=$middle; else low=$middle; fi
  done
  found=$high
}

# FILE, a limit of `ulimit -v` that must be enough for it, the smallest limits of `ulimit -v` and
# `ulimit -d` that the README states for it, then more limits that must be enough. The smallest
# limits that work depend on the machine (its C library, its processors), so they are searched
# for, to within 1/512 of the required limit, and printed: those are the figures the README
# states. Then every step of a ladder from the smallest `-v` limit found to ten times the
# required one must compile, and so must the stated limits and a few steps above the `-d` one.
ladder() {
  local file=$1 required=$2 statedV=$3 statedD=$4
  shift 4
  local step=$((required / 64)) precision=$((required / 512))
  keepReference "$file"
  cleanUnder "$file" "-v $required"
  [ "$compiled" -eq 1 ] || { echo "$file does not compile under ulimit -v $required"; return; }
  smallest "$file" -v 8000 "$required" "$precision"
  local smallestV=$found
  smallest "$file" -d 1000 "$required" "$precision"
  local smallestD=$found
  echo "$file compiles under ulimit -v $smallestV and ulimit -d $smallestD (KiB) and above" \
    "(found to within $precision; the README states $statedV and $statedD)"
  local limits=()
  for ((limit = smallestV; limit < 10 * required; limit += step, step += step / 2)); do
    limits+=("-v $limit")
  done
  limits+=("-v $((10 * required))" "-v $statedV" "-d $statedD" "-d $smallestD"
    "-d $((smallestD * 5 / 4))" "-d $((smallestD * 2))" "$@")
  for limit in "${limits[@]}"; do
    cleanUnder "$file" "$limit"
    [ "$compiled" -eq 1 ] || fail "$file" "$limit"
  done
}

# FILE under every limit of kind FLAG from LOW to HIGH by STEP, the band just above the floor
# where the system loads the executable and the C library and the C++ runtime set up: each run
# compiles, or ends with "out of memory" and status 1, or the loader cannot map the program
# (127). Never an abort or a crash.
band() {
  local file=$1 flag=$2 low=$3 high=$4 step=$5 limit
  for ((limit = low; limit <= high; limit += step)); do
    compileUnder "$file" "$flag $limit"
    case $status in
      0) cmp -s "${file%.velk}.s" "${file%.velk}.reference" && [ ! -s err.txt ] ||
        fail "$file" "$flag $limit" ;;
      1) [[ "$(cat err.txt)" =~ ^velk-compiler:\ ($file:\ )?out\ of\ memory$ ]] &&
        [ ! -e "${file%.velk}.s" ] || fail "$file" "$flag $limit" ;;
      127) ;;
      *) fail "$file" "$flag $limit" ;;
    esac
  done
}

# Keeps FILE's assembly without a limit as the reference.
keepReference() {
  local file=$1 name=${1%.velk}
  "$compiler" "$file" >/dev/null || { echo "$file does not compile"; exit 1; }
  mv "$name.s" "$name.reference"
}

ladder hello.velk 60000 12100 6800 "-v 90000" "-v 100000" "-d 60000"
ladder lines.velk 300000 32600 27300 "-v 400000" "-v 500000" "-v 650000" "-v 800000" \
  "-v 1150000" "-v 1250000" "-d 400000"
outOfMemory lines.velk "-v 29000" "-d 24000"
band hello.velk -v 4000 16000 100
band hello.velk -d 200 9000 50

# More sizes of the generated program, given as arguments after the three: only their smallest
# limits are searched for and printed (the README's figure for a million lines comes from here).
for lines in "${@:4}"; do
  "$generate" "$lines" >more.velk || exit 1
  keepReference more.velk
  # About 0.6 KiB a line and 12 MiB besides: a kibibyte a line and 20 MiB are enough.
  enough=$((lines + 20000)) precision=$(((lines + 20000) / 1024))
  smallest more.velk -v 8000 $enough $precision
  smallestV=$found
  smallest more.velk -d 1000 $enough $precision
  echo "$lines lines compile under ulimit -v $smallestV and ulimit -d $found (KiB) and above" \
    "(found to within $precision)"
done

[ "$failures" -eq 0 ] || { echo "$failures run(s) failed"; exit 1; }
