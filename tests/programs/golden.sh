#!/usr/bin/env bash
# Runs one golden program through the compiler and compares every result with its sidecars.
#   golden.sh check  COMPILER PROGRAM.velk    exit 0 when everything matches, else print diffs
#   golden.sh update COMPILER PROGRAM.velk    rewrite the sidecars from the current compiler
#   golden.sh update-all COMPILER DIR...      update every program under the DIRs, then show the
#                                             diff and list the sidecars that changed
# Sidecars beside PROGRAM.velk:
#   .expected  "status N", then the compiler's exact standard output (always present)
#   .err       the compiler's exact standard error (when present; else it must be empty unless
#              the status is 1)
#   .s         the exact assembly output (optional)
#   .in        standard input of the linked program (optional)
#   .run       "status N", then the linked program's exact standard output (optional; the
#              assembly is linked with gcc and run)
#   .args      the compiler's arguments, one per line, in place of NAME.velk (optional; none
#              when empty)
set -uo pipefail

mode=$1
compiler=$(realpath "$2")

if [ "$mode" = update-all ]; then
  # The sidecars are compared with copies taken before the update, not with git, so that a tree
  # without .git (a source archive) is updated and reported the same.
  shift 2
  before=$(mktemp -d "${TMPDIR:-/tmp}/velk-golden-before-XXXXXX")
  trap 'rm -rf "$before"' EXIT
  find "$@" -name '*.velk' -print0 | sort -z >"$before/programs"
  n=0
  while IFS= read -r -d '' p; do
    for ext in expected err s run; do
      [ -f "${p%.velk}.$ext" ] && cp "${p%.velk}.$ext" "$before/$n.$ext"
    done
    n=$((n + 1))
    "$0" update "$compiler" "$p" </dev/null
  done <"$before/programs"
  changed=()
  n=0
  while IFS= read -r -d '' p; do
    for ext in expected err s run; do
      now="${p%.velk}.$ext" old="$before/$n.$ext"
      if [ -f "$now" ] || [ -f "$old" ]; then
        [ -f "$old" ] || old=/dev/null
        [ -f "$now" ] || now=/dev/null
        if ! cmp -s "$old" "$now"; then
          changed+=("${p%.velk}.$ext")
          diff -u --label "${p%.velk}.$ext (before)" --label "${p%.velk}.$ext" "$old" "$now"
        fi
      fi
    done
    n=$((n + 1))
  done <"$before/programs"
  echo "update-golden: $n programs, ${#changed[@]} sidecars changed"
  for c in "${changed[@]}"; do echo "  $c"; done
  exit 0
fi

program=$(realpath "$3")
programsRoot=$(realpath "$(dirname "$0")")
dir=$(dirname "$program")
name=$(basename "$program" .velk)
base="$dir/$name"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/$name.velk"

args=("$name.velk")
if [ -f "$base.args" ]; then mapfile -t args <"$base.args"; fi
(cd "$work" && timeout 120 "$compiler" "${args[@]}" >stdout 2>stderr)
status=$?
{ printf 'status %d\n' "$status"; cat "$work/stdout"; } >"$work/expected"

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
compare() {  # compare EXPECTED-FILE ACTUAL-FILE WHAT
  if ! diff -u --label "$1" --label "$3" "$1" "$2"; then fail "$3 differs"; fi
}

run_program() {
  if ! gcc -z noexecstack -o "$work/prog" "$work/$name.s" 2>"$work/link-errors"; then
    cat "$work/link-errors"
    fail "the assembly does not assemble and link"
    return
  fi
  local input=/dev/null
  [ -f "$base.in" ] && input="$base.in"
  (cd "$work" && timeout 20 ./prog <"$input" >run-stdout 2>/dev/null)
  local runStatus=$?
  { printf 'status %d\n' "$runStatus"; cat "$work/run-stdout"; } >"$work/run"
}

if [ "$mode" = update ]; then
  cp "$work/expected" "$base.expected"
  if [ -s "$work/stderr" ]; then cp "$work/stderr" "$base.err"; else rm -f "$base.err"; fi
  if [ -f "$base.s" ] && [ -f "$work/$name.s" ]; then cp "$work/$name.s" "$base.s"; fi
  if [ -f "$base.run" ] && [ -f "$work/$name.s" ]; then
    run_program
    [ -f "$work/run" ] && cp "$work/run" "$base.run"
  fi
  exit 0
fi

if [ -f "$base.expected" ]; then
  compare "$base.expected" "$work/expected" "status and standard output"
else
  fail "missing $name.expected (run the update-golden target)"
fi

if [ -f "$base.err" ]; then
  compare "$base.err" "$work/stderr" "standard error"
elif [ "$status" -ne 1 ] && [ -s "$work/stderr" ]; then
  cat "$work/stderr"
  fail "unexpected standard error"
fi

# The statuses a golden's top folder stands for: a program filed under syntax/ that compiles, or
# under run/ that is rejected, tests something other than what its folder says.
case "$program" in
  "$programsRoot"/*)
    group=${program#"$programsRoot"/}
    group=${group%%/*}
    case "$group" in
      syntax) allowed="100" ;;
      semantic | scopes) allowed="200 201" ;;
      run | codegen) allowed="0" ;;
      driver) allowed="0 1 100 200 201" ;;
      *) allowed="" ;;
    esac
    if [ -z "$allowed" ]; then
      fail "the folder $group/ has no status rule in golden.sh"
    elif [[ " $allowed " != *" $status "* ]]; then
      fail "status $status in $group/, which holds programs of status $allowed"
    fi
    ;;
esac

if [ "$status" -eq 0 ] && [ ! -f "$work/$name.s" ]; then fail "status 0 but no $name.s written"; fi
if [ "$status" -ne 0 ] && [ -e "$work/$name.s" ]; then fail "status $status but $name.s written"; fi

if [ -f "$base.s" ] && [ -f "$work/$name.s" ]; then compare "$base.s" "$work/$name.s" "assembly"; fi

if [ -f "$base.run" ] && [ -f "$work/$name.s" ]; then
  run_program
  [ -f "$work/run" ] && compare "$base.run" "$work/run" "status and output of the linked program"
fi

exit "$failed"
