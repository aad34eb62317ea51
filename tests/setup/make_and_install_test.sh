#!/usr/bin/env bash
# The Makefile and the package installer, on a stand-in project that builds
# in seconds: `make EXE=dir/x` creates the folder, `make clean` removes every
# copy it made (a profile-guided one too), and a missing package for a user without root and without
# sudo ends with a hint, not "sudo: command not found".
# Exits 77 (skipped) where the build tools are missing.
#   usage: make_and_install_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
for tool in g++ cmake ninja make; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# make: a copy into a folder that does not exist yet, a second copy, then clean.
root=$work/project
mkdir -p "$root"
cp "$source_dir/Makefile" "$root/"
cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(stand_in LANGUAGES CXX)
add_executable(quillmere engine.cpp)
CMAKE
echo 'int main() { return 0; }' >"$root/engine.cpp"
(cd "$root" && make EXE=new/folder/engine CXX=g++ >"$work/make1" 2>&1) || fail "make EXE=new/folder/engine: $(tail -3 "$work/make1")"
[ -x "$root/new/folder/engine" ] || fail "make EXE=new/folder/engine made no engine there"
(cd "$root" && make EXE=second CXX=g++ >"$work/make2" 2>&1) || fail "make EXE=second: $(tail -3 "$work/make2")"
# The profile-guided build runs the engine it built once (with "bench")
# before building again; its copy is cleaned like the others.
(cd "$root" && make profile-build EXE=profiled CXX=g++ >"$work/make3" 2>&1) ||
  fail "make profile-build EXE=profiled: $(tail -3 "$work/make3")"
[ -x "$root/profiled" ] || fail "make profile-build EXE=profiled made no engine"
grep -q "quillmere bench" "$work/make3" || fail "make profile-build did not run bench: $(cat "$work/make3")"
(cd "$root" && make clean >"$work/clean" 2>&1) || fail "make clean: $(tail -3 "$work/clean")"
for left in new/folder/engine second profiled build-make; do
  [ ! -e "$root/$left" ] || fail "make clean left $left behind"
done

# The installer as a user who is not root, on a machine with apt-get but
# without sudo: it must name the packages and say how to install them.
bin=$work/bin
mkdir -p "$bin"
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
printf '#!/bin/sh\necho "apt-get must not run" >&2\nexit 1\n' >"$bin/apt-get"
chmod +x "$bin/id" "$bin/apt-get"
set +e
PATH=$bin /bin/bash -c '. "$1"; install_missing quillmere-no-such-package' _ "$source_dir/tools/install-missing.sh" \
  2>"$work/hint"
status=$?
set -e
[ "$status" -ne 0 ] || fail "the installer succeeded without root or sudo"
grep -q "sudo is not installed" "$work/hint" || fail "no hint that sudo is missing: $(cat "$work/hint")"
grep -qF "su -c 'apt-get install -y quillmere-no-such-package'" "$work/hint" ||
  fail "the hint does not say what to run as root: $(cat "$work/hint")"
! grep -q "must not run\|command not found" "$work/hint" || fail "the installer went on: $(cat "$work/hint")"

[ "$failures" -eq 0 ] && echo "make and the installer behave"
exit $((failures > 0))
