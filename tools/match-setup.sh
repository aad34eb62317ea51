# Sourced by the match scripts: the set-up they share. Expects $root (the
# repository) and $engine (a Quillmere binary, or empty to build one), and
# sets $fastchess, $engine, $opponent_cmd and $opponent_name.

# fastchess, built from the source beside the repository on first use; the
# script exits with 77 (skipped) when the source is absent.
find_fastchess() {
  local dir=$root/../shared/tools/fastchess
  if [ ! -f "$dir/fastchess-src.tar.gz" ]; then
    echo "SKIP: the fastchess source is absent ($dir/fastchess-src.tar.gz)" >&2
    exit 77
  fi
  fastchess=$("$dir/build.sh")
  fastchess_openings=$dir/openings.epd
}

# The Quillmere binary: the one given, or the release build, built first.
find_engine() {
  if [ -z "$engine" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
    cmake --build "$root/build" --target quillmere >&2
    engine=$root/build/quillmere
  fi
  engine=$(realpath "$engine")
}

# find_opponent OPPONENT: `self`, a path, or an engine under /usr/games or on
# the PATH; its name for the PGN. Prepends to opponent_options the option
# that gives it one search thread, under whichever name it uses.
find_opponent() {
  case $1 in
    self) opponent_cmd=$engine ;;
    */*) opponent_cmd=$(realpath "$1") ;;
    *) opponent_cmd=$(PATH=/usr/games:$PATH command -v "$1") ||
         { echo "no engine called $1" >&2; exit 2; } ;;
  esac
  opponent_name=$(basename "$opponent_cmd" | tr -c 'A-Za-z0-9_.\n-' _)
  [ "$opponent_name" = quillmere ] && opponent_name=quillmere-2
  local threads
  threads=$(printf 'uci\nquit\n' | timeout 10 "$opponent_cmd" 2>/dev/null |
    sed -n 's/^option name \(Threads\|Number of Threads\) type.*/\1/p' | head -1) || true
  if [ -n "$threads" ]; then
    opponent_options=("option.$threads=1" "${opponent_options[@]}")
  fi
}
