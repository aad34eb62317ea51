#!/usr/bin/env bash
# Plays a fastchess match of Quillmere against another UCI engine and reports
# the score, the Elo estimate and how the games ended.
#
#   tools/match.sh [options] OPPONENT GAMES TC      e.g. tools/match.sh glaurung 100 10+0.1
#
# OPPONENT is `self` (Quillmere against itself), an engine under /usr/games
# (stockfish, glaurung, toga2, ethereal-chess, ...), a command on the PATH or a
# path. GAMES is rounded up to an even number: every opening is played once
# with each colour. TC is a fastchess time control in seconds, e.g. 10+0.1.
#
# Options:
#   -c N           games played at once (default 2)
#   -e PATH        the Quillmere binary (default: build/quillmere, built first)
#   -o DIR         where the PGN, the log and fastchess's output go
#                  (default: build/matches/OPPONENT-DATE)
#   --elo N        limit the opponent to N Elo (UCI_LimitStrength, UCI_Elo)
#   --skill N      set the opponent's Skill Level
#   --option N=V   set any UCI option of the opponent (repeatable)
#   --our-option N=V  set a UCI option of Quillmere (repeatable), e.g. Threads=4
#   --chess960     play Chess960 (fastchess's fischerandom variant) from the
#                  960 start positions (tools/chess960_book.py)
#
# The opponent plays with one thread; both engines get 32 MB of hash unless
# an option says otherwise.
# fastchess checks every move for legality and pings the engines with isready
# before and after each move; without -recover it stops the match at the first
# crash or stall.
#
# Exit status: 0 when Quillmere finished every game without an illegal move,
# a crash or disconnect, a time forfeit, a stall (unanswered isready) or an
# illegal move in its PV; 1 when it did not or the match did not complete;
# 2 on bad usage; 77 when the fastchess source is absent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/match-setup.sh"

usage() {
  sed -n '4,25p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

concurrency=2 engine= out= opponent_options=() chess960= our_options=()
while [ $# -gt 0 ]; do
  case $1 in
    -c) concurrency=$2; shift 2 ;;
    -e) engine=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    --elo) opponent_options+=(option.UCI_LimitStrength=true "option.UCI_Elo=$2"); shift 2 ;;
    --skill) opponent_options+=("option.Skill Level=$2"); shift 2 ;;
    --option) opponent_options+=("option.$2"); shift 2 ;;
    --chess960) chess960=1; shift ;;
    --our-option) our_options+=("option.$2"); shift 2 ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || usage
opponent=$1 games=$2 tc=$3
[[ $games =~ ^[1-9][0-9]*$ && $concurrency =~ ^[1-9][0-9]*$ ]] || usage

find_fastchess
find_engine
find_opponent "$opponent"
# The hash first, so that an option given for an engine comes later and wins.
opponent_options=(option.Hash=32 "${opponent_options[@]}")
our_options=(option.Hash=32 "${our_options[@]}")

# fastchess refuses to play more games at once than there are processors.
if [ "$concurrency" -gt "$(nproc)" ]; then
  echo "only $(nproc) processors: playing $(nproc) games at once, not $concurrency" >&2
  concurrency=$(nproc)
fi

out=${out:-$root/build/matches/$opponent_name-$(date +%Y%m%d-%H%M%S)}
rm -rf "$out"
mkdir -p "$out"
rounds=$(((games + 1) / 2))

# Chess960: fastchess turns UCI_Chess960 on in both engines; its book (given
# after the standard one, which it replaces) is the 960 start positions.
variant_args=()
if [ -n "$chess960" ]; then
  python3 "$root/tools/chess960_book.py" --epd >"$out/chess960.epd"
  variant_args=(-variant fischerandom -openings file="$out/chess960.epd" format=epd order=random)
fi
echo "== quillmere vs $opponent_name: $((2 * rounds)) games at $tc, $concurrency at once, output in $out" >&2

# fastchess writes its summary and warnings to standard output, which is kept
# in fastchess.out; the finished games are shown as they come.
set +e
(cd "$out" && exec "$fastchess" \
  -engine cmd="$engine" name=quillmere "${our_options[@]}" \
  -engine cmd="$opponent_cmd" name="$opponent_name" "${opponent_options[@]}" \
  -each tc="$tc" proto=uci \
  -rounds "$rounds" -repeat -concurrency "$concurrency" \
  -openings file="$fastchess_openings" format=epd order=random \
  -pgnout file=games.pgn timeleft=true -log file=fastchess.log level=warn engine=true realtime=false \
  -ping-ms 5000 -autosaveinterval 0 "${variant_args[@]}") |
  tee "$out/fastchess.out" | awk '/^Finished game/ { print > "/dev/stderr"; fflush("/dev/stderr") }'
fastchess_status=${PIPESTATUS[0]}
set -e

touch "$out/games.pgn" "$out/fastchess.log"
awk -v games=$((2 * rounds)) -v status="$fastchess_status" -f "$root/tools/match-report.awk" \
  "$out/fastchess.out" "$out/games.pgn" "$out/fastchess.log"
