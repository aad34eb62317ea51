#!/usr/bin/env bash
# Plays Quillmere from every position of an endgame book with Quillmere on
# the winning side, once each, against a defending engine, and reports how
# many of the wins it converted and in how many moves on average.
#
#   tools/endgame_match.sh [options] OPPONENT TC      e.g. tools/endgame_match.sh stockfish 5+0.05
#
# The book is an EPD file whose lines carry `c0 "1-0"` or `c0 "0-1"` (who
# wins with perfect play), as tools/endgame_book.py writes it; by default
# tools/endgames.epd. OPPONENT is an engine under /usr/games, a command on
# the PATH or a path. TC is a fastchess time control in seconds.
#
# Options:
#   -c N             games played at once (default 3)
#   -e PATH          the Quillmere binary (default: build/quillmere, built first)
#   -o DIR           where the PGNs, logs and the report go
#                    (default: build/matches/endgames-OPPONENT-DATE)
#   --book FILE      the book (default tools/endgames.epd)
#   --option N=V     a UCI option of the opponent (repeatable)
#   --our-option N=V a UCI option of Quillmere (repeatable)
#
# e.g. with the 5-piece tables on both sides:
#   tools/endgame_match.sh --option SyzygyPath=$HOME/.cache/syzygy/5 \
#     --our-option SyzygyPath=$HOME/.cache/syzygy/5 stockfish 5+0.05
#
# Each position is played once, in the book's order: fastchess plays the
# positions White wins with Quillmere as White and those Black wins with
# Quillmere as Black (two runs, -noswap, one game per opening). Games end by
# the rules only (mate, stalemate, repetition, the 50-move rule, material);
# nothing is adjudicated. Both engines play with one thread and 32 MB of
# hash. Exit status: 0 when both runs completed, 1 otherwise, 2 on bad
# usage, 77 when the fastchess source is absent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/match-setup.sh"

usage() {
  sed -n '4,27p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

concurrency=3 engine= out= book=$root/tools/endgames.epd opponent_options=() our_options=()
while [ $# -gt 0 ]; do
  case $1 in
    -c) concurrency=$2; shift 2 ;;
    -e) engine=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    --book) book=$2; shift 2 ;;
    --option) opponent_options+=("option.$2"); shift 2 ;;
    --our-option) our_options+=("option.$2"); shift 2 ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
opponent=$1 tc=$2
[[ $concurrency =~ ^[1-9][0-9]*$ ]] || usage
[ -f "$book" ] || { echo "no book $book" >&2; exit 2; }

find_fastchess
find_engine
find_opponent "$opponent"

out=${out:-$root/build/matches/endgames-$opponent_name-$(date +%Y%m%d-%H%M%S)}
rm -rf "$out"
mkdir -p "$out"
grep 'c0 "1-0"' "$book" >"$out/white-wins.epd" || true
grep 'c0 "0-1"' "$book" >"$out/black-wins.epd" || true
echo "== quillmere on the winning side of $(cat "$out"/*-wins.epd | wc -l) positions against $opponent_name" \
  "at $tc, $concurrency at once, output in $out" >&2

quillmere=(-engine cmd="$engine" name=quillmere "${our_options[@]}")
defender=(-engine cmd="$opponent_cmd" name="$opponent_name" "${opponent_options[@]}")

# run SIDE: the positions SIDE wins, Quillmere playing SIDE (the first engine is White).
status=0
run() {
  local side=$1 positions
  positions=$(wc -l <"$out/$side-wins.epd")
  [ "$positions" -gt 0 ] || return 0
  local engines=("${quillmere[@]}" "${defender[@]}")
  [ "$side" = black ] && engines=("${defender[@]}" "${quillmere[@]}")
  mkdir -p "$out/$side"
  (cd "$out/$side" && exec "$fastchess" "${engines[@]}" \
    -each tc="$tc" proto=uci option.Hash=32 \
    -rounds "$positions" -games 1 -noswap -concurrency "$concurrency" \
    -openings file="$out/$side-wins.epd" format=epd order=sequential \
    -pgnout file=games.pgn -log file=fastchess.log level=warn engine=true realtime=false \
    -ping-ms 5000 -autosaveinterval 0) >"$out/$side/fastchess.out" 2>&1 || status=1
  grep '^Finished game' "$out/$side/fastchess.out" >&2 || true
}
run white
run black

python3 - "$out" <<'EOF' | tee "$out/report.txt"
import re, sys, pathlib
out = pathlib.Path(sys.argv[1])
games = []
for side in ("white", "black"):
    pgn = out / side / "games.pgn"
    if not pgn.exists():
        continue
    for text in pgn.read_text().split("\n\n[Event ")[0:]:
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', text, re.M))
        if "Result" in tags:
            games.append((side, tags))
won = [t for s, t in games if t["Result"] == ("1-0" if s == "white" else "0-1")]
lost = [t for s, t in games if t["Result"] == ("0-1" if s == "white" else "1-0")]
drawn = [t for s, t in games if t["Result"] == "1/2-1/2"]
# The winner makes the last move: ceil(plies / 2) of the plies are its own.
moves = [(int(t["PlyCount"]) + 1) // 2 for t in won if "PlyCount" in t]
print(f"games {len(games)}: quillmere converted {len(won)}, drew {len(drawn)}, lost {len(lost)}")
if moves:
    print(f"average moves to mate (quillmere's moves, over the {len(moves)} wins): {sum(moves) / len(moves):.1f}")
for t in drawn + lost:
    print(f"not converted: {t.get('FEN', '?')} {t['Result']} ({t.get('Termination', '')})")
EOF
exit $status
