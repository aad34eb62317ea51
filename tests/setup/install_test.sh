#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` puts the engine, the perft tool and the
# manual page quillmere(6) under P, and the page formats without warnings.
#   usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
for file in bin/quillmere bin/quillmere-perft share/man/man6/quillmere.6; do
  [ -f "$prefix/$file" ] || { echo "FAILED: $file was not installed" >&2; failures=$((failures + 1)); }
done
if command -v man >/dev/null && [ -f "$prefix/share/man/man6/quillmere.6" ]; then
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/quillmere.6" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "FAILED: the manual page has warnings: $warnings" >&2; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] && echo "installed the engine, the perft tool and quillmere(6)"
exit $((failures > 0))
