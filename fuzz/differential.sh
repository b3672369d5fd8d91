#!/usr/bin/env bash
# Compares two compiler binaries on the golden programs, the examples and mutants of them:
#   fuzz/differential.sh OLD NEW [--mutants N] [--semantic N] [--seed S] [--jobs J] [--keep DIR] [FILE...]
# Every difference in standard output, standard error, exit status or assembly is reported.
set -euo pipefail
exec python3 "$(dirname "$0")/differential.py" "$@"
