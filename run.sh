#!/usr/bin/env bash
# Builds the release engine and starts it, passing on any arguments. Installs
# the compiler and build tools first if they are missing. Standard output is
# left to the engine, so a GUI can use this script as the engine command.
#
# A GUI or a match manager may start several at once on one clone. The
# set-up and the build run one at a time, under a lock on the build folder;
# the configure step runs only when the folder is not configured for this
# build yet (the build step re-runs it by itself when a CMakeLists.txt has
# changed). The engine started is a copy, build/run/quillmere, that is only
# ever replaced by renaming a complete new copy over it: the file a running
# engine executes is never written, and no engine starts from a file that
# is still being written.
set -euo pipefail
root=$(dirname "$0")
build=$root/build
engine=$build/run/quillmere
. "$root/tools/install-missing.sh"

# Whether the build folder is configured as this script configures it.
configured() {
  [ -f "$build/build.ninja" ] && grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null
}

install_missing util-linux
mkdir -p "$build"
exec 9<"$build"
if ! flock -n 9; then
  echo "run.sh: waiting for another run.sh to finish building" >&2
  flock 9
fi
# What runs under the lock does not inherit it (9<&-), so nothing it leaves
# behind can hold it.
install_missing g++ cmake ninja-build libfathom-dev 9<&-
if ! configured; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2 9<&-
fi
cmake --build "$build" --target quillmere >&2 9<&-
if ! cmp -s "$build/quillmere" "$engine"; then
  mkdir -p "$build/run"
  cp "$build/quillmere" "$engine.new"
  mv -f "$engine.new" "$engine"
fi
exec 9<&-
exec "$engine" "$@"
