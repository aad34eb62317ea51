#!/usr/bin/env bash
# Starts ./run.sh several times at once, as a GUI starting several engines
# does, on a copy of the script that builds a tiny stand-in engine (so the
# test needs seconds, not a release build). Checks that every start answers
# on standard output with nothing but the engine's lines, that only the
# first configures, and that a build while an engine runs leaves that
# engine's file untouched while the next starts get the new engine.
# Exits 77 (skipped) where the compiler or the build tools are missing, as
# run.sh would then install them.
#   usage: run_sh_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
for tool in g++ cmake ninja flock cmp; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing" >&2; exit 77; }
done

work=$(mktemp -d)
engine_pid=
cleanup() {
  [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null
  exec 7>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

root=$work/clone
mkdir -p "$root/tools"
cp "$source_dir/run.sh" "$root/"
cp "$source_dir/tools/install-missing.sh" "$root/tools/"
cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(stand_in LANGUAGES CXX)
add_executable(quillmere engine.cpp)
CMAKE
cat >"$root/engine.cpp" <<'CPP'
#include <iostream>
#include <string>
#include "version.hpp"
int main() {
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit") return 0;
        if (line == "version") std::cout << VERSION << std::endl;
    }
}
CPP
set_version() { echo "#define VERSION \"$1\"" >"$root/version.hpp"; }

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# start_several N VERSION: N starts at once, each asked for its version.
start_several() {
  local i starts=()
  for i in $(seq "$1"); do
    (set +e; printf 'version\nquit\n' | "$root/run.sh" >"$work/out$i" 2>"$work/err$i"; echo $? >"$work/rc$i") &
    starts+=($!)
  done
  wait "${starts[@]}"
  for i in $(seq "$1"); do
    [ "$(cat "$work/rc$i")" = 0 ] || fail "start $i of $1 ended with status $(cat "$work/rc$i"): $(cat "$work/err$i")"
    [ "$(cat "$work/out$i")" = "$2" ] || fail "start $i of $1 wrote \"$(cat "$work/out$i")\", not \"$2\""
  done
}
configures() { cat "$work"/err* | grep -c 'Configuring done' || true; }

# waits until FILE has at least N lines (a bound against hangs only).
await_lines() {
  local _
  for _ in $(seq 600); do
    [ "$(wc -l <"$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# From a fresh clone: all four run, one configures.
set_version v1
start_several 4 v1
[ "$(configures)" = 1 ] || fail "a fresh clone was configured $(configures) times by four starts"

# One engine runs while the source changes and four more start.
mkfifo "$work/input"
"$root/run.sh" <"$work/input" >"$work/running.out" 2>"$work/running.err" &
engine_pid=$!
exec 7>"$work/input"
echo version >&7
await_lines "$work/running.out" 1 || fail "the running engine did not answer"
cp "/proc/$engine_pid/exe" "$work/running.exe"
rm -f "$work"/err*
set_version v2
start_several 4 v2
[ "$(configures)" = 0 ] || fail "a configured build folder was configured again"
cmp -s "/proc/$engine_pid/exe" "$work/running.exe" || fail "the running engine's file was written"
echo version >&7
echo quit >&7
exec 7>&-
status=0
wait "$engine_pid" || status=$?
engine_pid=
[ "$status" = 0 ] || fail "the running engine ended with status $status"
[ "$(cat "$work/running.out")" = "$(printf 'v1\nv1')" ] || fail "the running engine wrote \"$(cat "$work/running.out")\""

[ "$failures" = 0 ] && echo "run.sh: concurrent starts passed"
exit $((failures > 0))
