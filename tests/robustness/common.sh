# The start the robustness scripts share: the release compiler they are given, which must have
# been built, and a scratch directory of their own, removed when the script ends.
#   source common.sh; needReleaseCompiler PATH; makeScratch

needReleaseCompiler() {
  compiler=$(realpath "$1")
  if [ ! -x "$compiler" ]; then
    echo "no compiler at $compiler: build the release preset first (scripts/dev test does)"
    exit 1
  fi
}

makeScratch() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}
