#!/usr/bin/env bash
# Semantic reports far larger than the program: 10,000 nested indexings of an int give 10,000
# type errors whose reports each repeat the 20 KB line, 401,834,491 bytes in all. Reports are
# written as they are made, so the run holds a bounded part of them; whatever the limit, the run
# ends with every report (status 200, the exact bytes) or with status 1 and its reason on standard
# error, never with status 200 over a report cut off. Run on the release build: the sanitizers
# reserve address space of their own and multiply the memory used.
#   reports.sh COMPILER
set -uo pipefail
source "$(dirname "$0")/common.sh"
needReleaseCompiler "$1"

makeScratch
cd "$work" || exit 1

depth=10000
{
  printf 'begin int a = 0; int x = '
  printf 'a[%.0s' $(seq $depth)
  printf 0
  printf ']%.0s' $(seq $depth)
  printf ' end\n'
} >nest.velk
# 2,500 statements on one line, each indexing an int: 94 MB of reports from a program that needs
# neither much memory nor much stack, so that a limit binds while the reports are written.
{
  printf 'begin int a = 0; '
  printf 'a = a[0]; %.0s' $(seq 2500)
  printf 'skip end\n'
} >flat.velk
# The reports' size and checksum, as the compiler wrote them when it built them all in memory.
declare -A expected=(
  [nest]="401834491:8e99adf9de959f6e9071dba4723be91681435167e278fa8a21e5ee710b80d508"
  [flat]="94173896:cb6225ffd06e92934a68d1875462bb22d1fdedeb795cbf3c9f9b28b8adc29bfe"
)
# The most memory an unlimited run may hold, in KiB: the reports alone are 392 MiB and 90 MiB.
peakBound=$((100 * 1024))

failures=0
fail() {
  echo "FAIL: $program.velk under ${limit:-no limit}: $1 (status $status; $(head -c 300 err.txt))"
  failures=$((failures + 1))
}

# Runs the compiler on PROGRAM.velk under LIMIT (empty for none, or say "-v 200000") with its
# standard output going to TARGET ("count": into a count and a checksum, else a file name); sets
# `status`, `peak` (the most memory it held, KiB) and `got` (size and checksum), and leaves its
# standard error in err.txt. Only the compiler runs under the limit.
runUnder() {
  read -r status peak got < <(python3 - "$2" "$3" "$compiler" "$1.velk" <<'PYTHON'
import hashlib, resource, subprocess, sys
limit, target, command = sys.argv[1], sys.argv[2], sys.argv[3:]
def limited():
    if limit:
        which, kib = limit.split()
        kind = {"-v": resource.RLIMIT_AS, "-d": resource.RLIMIT_DATA}[which]
        resource.setrlimit(kind, (int(kib) * 1024, int(kib) * 1024))
with open("err.txt", "wb") as err:
    if target == "count":
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=err, preexec_fn=limited)
        size, digest = 0, hashlib.sha256()
        while piece := child.stdout.read(1 << 20):
            size += len(piece)
            digest.update(piece)
        status = child.wait()
        got = f"{size}:{digest.hexdigest()}"
    else:
        with open(target, "wb") as out:
            status = subprocess.run(command, stdout=out, stderr=err, preexec_fn=limited).returncode
        got = "-"
print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, got)
PYTHON
  )
}

# Each case: the program, the limit (empty for none), where standard output goes, and what may
# happen: "all" (every report, status 200, in bounded memory), "all-or-reason" (every report, or
# status 1 with a reason) or "write-fails" (status 1, saying that standard output did not take
# the reports).
cases=(
  "nest||count|all"
  "nest|-v 200000|count|all-or-reason"
  "flat||count|all"
  "flat|-v 200000|count|all-or-reason"
  "flat|-v 30000|count|all-or-reason"
  "flat|-v 9000|count|all-or-reason"
  "flat|-v 7400|count|all-or-reason"
  "flat|-d 20000|count|all-or-reason"
  "flat|-d 3000|count|all-or-reason"
  "flat||/dev/full|write-fails"
)
for row in "${cases[@]}"; do
  IFS='|' read -r program limit target outcome <<<"$row"
  runUnder "$program" "$limit" "$target"
  case $outcome in
    all)
      [ "$status" -eq 200 ] && [ "$got" = "${expected[$program]}" ] && [ ! -s err.txt ] ||
        fail "expected every report, got '$got'"
      [ "$peak" -le "$peakBound" ] || fail "peak of $peak KiB, above $peakBound"
      ;;
    all-or-reason)
      if [ "$status" -eq 200 ]; then
        [ "$got" = "${expected[$program]}" ] && [ ! -s err.txt ] || fail "status 200 over '$got'"
      elif [ "$status" -ne 1 ] || ! grep -q "^velk-compiler: $program\.velk: ." err.txt; then
        fail "neither every report nor status 1 with a reason"
      fi
      ;;
    write-fails)
      [ "$status" -eq 1 ] && [ "$(cat err.txt)" = \
        "velk-compiler: $program.velk: cannot write the reports to standard output" ] ||
        fail "a failed write not reported"
      ;;
  esac
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case passed"
