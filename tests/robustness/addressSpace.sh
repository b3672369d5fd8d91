#!/usr/bin/env bash
# The compiler under a limit on its address space (`ulimit -v`, and `ulimit -d` for RLIMIT_DATA;
# in KiB), as graders and build farms run it: hello and a generated 100k-line program compile at
# every step of a ladder from the smallest limit that works upward, to the same assembly as
# without a limit, with nothing on standard error; below it the run ends with "out of memory" and
# status 1. Never an abort (status 134 or 139, "terminate called"). Run on the release build: the
# sanitizers reserve terabytes of address space of their own.
#   addressSpace.sh COMPILER GENERATOR HELLO.velk
set -uo pipefail
compiler=$(realpath "$1")
generate=$(realpath "$2")
hello=$(realpath "$3")
if [ ! -x "$compiler" ]; then
  echo "no compiler at $compiler: build the release preset first (scripts/dev test does)"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

# FILE, a limit of `ulimit -v` that must be enough for it, then limits under `ulimit -d` that
# must be too. The smallest limit that works depends on the machine (its C library, its
# processors), so it is searched for, from 16 MiB (below about 13 MiB the system cannot load the
# executable), every run on the way ending cleanly; then every step of a ladder from there to
# ten times the required limit must compile.
ladder() {
  local file=$1 required=$2
  shift 2
  keepReference "$file"
  cleanUnder "$file" "-v $required"
  [ "$compiled" -eq 1 ] || { echo "$file does not compile under ulimit -v $required"; return; }
  local low=16000 high=$required
  while [ $((high - low)) -gt $((required / 64)) ]; do
    local middle=$(((low + high) / 2))
    cleanUnder "$file" "-v $middle"
    if [ "$compiled" -eq 1 ]; then high=$middle; else low=$middle; fi
  done
  echo "$file compiles under ulimit -v $high (KiB) and above"
  local limits=() step=$((required / 64))
  for ((limit = high; limit < 10 * required; limit += step, step += step / 2)); do
    limits+=("-v $limit")
  done
  limits+=("-v $((10 * required))" "$@")
  for limit in "${limits[@]}"; do
    cleanUnder "$file" "$limit"
    [ "$compiled" -eq 1 ] || fail "$file" "$limit"
  done
}

# Keeps FILE's assembly without a limit as the reference.
keepReference() {
  local file=$1 name=${1%.velk}
  "$compiler" "$file" >/dev/null || { echo "$file does not compile"; exit 1; }
  mv "$name.s" "$name.reference"
}

ladder hello.velk 60000 "-v 90000" "-v 100000" "-d 60000"
ladder lines.velk 300000 "-v 400000" "-v 500000" "-v 650000" "-v 800000" "-v 1150000" \
  "-v 1250000" "-d 400000"
outOfMemory lines.velk "-v 40000" "-d 40000"

[ "$failures" -eq 0 ] || { echo "$failures run(s) failed"; exit 1; }
