#!/usr/bin/env bash
# The compiler under a limit on its address space (`ulimit -v`, and `ulimit -d` for RLIMIT_DATA;
# in KiB), as graders and build farms run it: hello and a generated 100k-line program compile at
# every step of a ladder from about the smallest limit that works upward, to the same assembly as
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

# FILE, then the limits under which it must compile as it does without one.
compiles() {
  local file=$1 name=${1%.velk}
  shift
  "$compiler" "$file" >/dev/null || { echo "$file does not compile"; exit 1; }
  mv "$name.s" "$name.reference"
  for limit in "$@"; do
    compileUnder "$file" "$limit"
    if [ "$status" -ne 0 ] || [ -s err.txt ] || [ -s out.txt ] ||
      ! cmp -s "$name.s" "$name.reference"; then
      fail "$file" "$limit"
    fi
  done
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

compiles hello.velk "-v 24000" "-v 30000" "-v 40000" "-v 60000" "-v 90000" "-v 100000" \
  "-v 200000" "-v 1000000" "-d 24000" "-d 60000"
compiles lines.velk "-v 72000" "-v 80000" "-v 100000" "-v 150000" "-v 200000" "-v 300000" \
  "-v 400000" "-v 500000" "-v 650000" "-v 800000" "-v 1150000" "-v 1250000" "-v 2000000" \
  "-v 4000000" "-v 16000000" "-d 72000" "-d 400000"
outOfMemory lines.velk "-v 40000" "-v 60000" "-d 40000"

[ "$failures" -eq 0 ] || { echo "$failures run(s) failed"; exit 1; }
