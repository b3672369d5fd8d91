#!/usr/bin/env bash
# The compiler where it cannot start a thread (`ulimit -u 1`) and so compiles on the main thread,
# whose stack is small (`ulimit -s`, KiB): hello compiles with 64 KiB; with less, and for a
# deeply nested program down to 20 KiB, each run compiles or ends with status 1 and its reason,
# never a crash.
# The process limit binds only a user other than root: run as root, the script runs the compiler
# as `velktest` where that user exists, else as `nobody`, and is skipped (status 77) when neither
# can. Run on the release build: the sanitizers' frames are several times larger.
#   smallStack.sh COMPILER HELLO.velk
set -uo pipefail
hello=$(realpath "$2")
source "$(dirname "$0")/common.sh"
needReleaseCompiler "$1"

makeScratch
chmod 755 "$work"
mkdir "$work/run" && chmod 777 "$work/run"
cd "$work/run" || exit 1
# Copies that any user can reach, wherever the build lies.
cp "$compiler" "$work/velk-compiler" && chmod 755 "$work/velk-compiler"
cp "$hello" hello.velk
depth=5000
{
  printf 'begin int x = '
  printf '(%.0s' $(seq $depth)
  printf 1
  printf ')%.0s' $(seq $depth)
  printf ' end\n'
} >nested.velk
chmod 644 ./*.velk

# Runs COMMAND... as the user who takes the limits.
asUser() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  user=""
  for candidate in velktest nobody; do
    if id -u "$candidate" >/dev/null 2>&1; then
      user=$candidate
      break
    fi
  done
  [ -n "$user" ] || { echo "no user but root to run the compiler as: skipped"; exit 77; }
  asUser() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"; }
  asUser true 2>/dev/null || { echo "cannot run as $user: skipped"; exit 77; }
fi

failures=0
for file in hello nested; do
  asUser "$work/velk-compiler" $file.velk >/dev/null 2>&1 || { echo "$file does not compile"; exit 1; }
  mv $file.s $file.reference
done

# Each case: the stack limit, the program and what may happen: "compiles" or
# "compiles-or-reason" (that, or status 1 with a reason and no output file).
# A stack of a few dozen KiB once let a deep descent stop too close to its end to unwind; where
# the stack lands varies from run to run, so those cases run several times.
cases=(
  "64|hello|compiles"
  "48|hello|compiles-or-reason"
  "32|hello|compiles-or-reason"
  "64|nested|compiles-or-reason"
)
for stack in 20 24 28; do
  for _ in 1 2 3 4 5; do
    cases+=("$stack|nested|compiles-or-reason")
  done
done
for row in "${cases[@]}"; do
  IFS='|' read -r stack file outcome <<<"$row"
  rm -f $file.s
  asUser bash -c "ulimit -u 1 && ulimit -s $stack && exec '$work/velk-compiler' $file.velk" \
    >out.txt 2>err.txt
  status=$?
  if [ "$status" -eq 0 ] && [ ! -s err.txt ] && cmp -s $file.s $file.reference; then
    continue
  fi
  if [ "$outcome" = compiles-or-reason ] && [ "$status" -eq 1 ] && [ ! -e $file.s ] &&
    grep -q "^velk-compiler: $file\.velk: ." err.txt; then
    continue
  fi
  echo "FAIL: $file.velk under ulimit -u 1 -s $stack: status $status; $(head -c 300 err.txt)"
  failures=$((failures + 1))
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case passed"
