#!/usr/bin/env bash
# Builds the release engine and starts it, passing on any arguments. Installs
# the compiler and build tools first if they are missing. Standard output is
# left to the engine, so a GUI can use this script as the engine command.
set -euo pipefail
root=$(dirname "$0")
. "$root/tools/install-missing.sh"

install_missing g++ cmake ninja-build libfathom-dev
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$root/build" --target quillmere >&2
exec "$root/build/quillmere" "$@"
