#!/usr/bin/env bash
# Checks the clock part of tools/match-report.awk on made-up match files: the
# lowest clock of each engine, and the moves that used more than the clock
# held before them. At a move-count control fastchess adds the next period
# before it takes off the time used, so such a move shows only in the PGN's
# clock comments, never as a time forfeit.
set -u
report=$(cd "$(dirname "$0")/../../tools" && pwd)/match-report.awk
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# One game at one move per 0.5 s: White's second move takes 0.513 s of the
# 0.512 s its clock held; Black's third move takes all 0.700 s it had, which
# is no overrun. Then a game at 10+0.1 that starts with Black: Black's first
# move takes 10.150 s of 10.100 s (the time and one increment).
cat >"$dir/fastchess.out" <<'OUT'
Finished game 1 (quillmere vs other): 1/2-1/2 {Draw by 3-fold repetition}
Finished game 2 (other vs quillmere): 1/2-1/2 {Draw by 3-fold repetition}
OUT
cat >"$dir/games.pgn" <<'PGN'
[Event "Fastchess Tournament"]
[White "quillmere"]
[Black "other"]
[FEN "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]
[Termination "normal"]
[TimeControl "1/0.5"]

1. e4 {+0.20/10 0.488s, tl=0.512s} e5 {-0.20/10 0.300s, tl=0.700s}
2. Nf3 {+0.20/10 0.513s, tl=0.499s} Nc6 {-0.20/10 0.400s, tl=0.800s}
3. Ng1 {+0.10/10 0.200s, tl=0.799s} Nb8 {0.00/10 0.800s, tl=0.500s, Draw by 3-fold repetition} 1/2-1/2

[Event "Fastchess Tournament"]
[White "other"]
[Black "quillmere"]
[FEN "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"]
[Termination "normal"]
[TimeControl "10+0.1"]

1... e5 {+0.20/10 10.150s, tl=0.050s} 2. Nf3 {+0.20/10 0.100s, tl=10.000s} Nc6 {-0.20/10 0.010s, tl=0.140s}
3. Ng1 {+0.10/10 0.200s, tl=9.900s, Draw by 3-fold repetition} 1/2-1/2

PGN
: >"$dir/fastchess.log"

out=$(awk -v games=2 -v status=0 -f "$report" "$dir/fastchess.out" "$dir/games.pgn" "$dir/fastchess.log")
status=$?
# expect ENGINE LINE: the report's part about ENGINE has that line.
expect() {
  if awk -v name="$1" '/^Faults of / { part = $3 == name ":" } part' <<<"$out" | grep -qxF -- "$2"; then
    echo "ok: $1: $2"
  else
    echo "FAILED: $1 has no line \"$2\""
    failed=1
  fi
}
expect quillmere "  lowest clock after a move: 0.050 s"
expect quillmere "  moves that overran the clock: 2 of 5 (worst by 0.050 s)"
expect quillmere "  least time left before the increment or the next period came: -0.050 s"
expect other "  lowest clock after a move: 0.500 s"
expect other "  least time left before the increment or the next period came: 0.000 s"
expect other "  moves that overran the clock: 0 of 5"
grep -qxF "FAILED: quillmere: clock overrun 2" <<<"$out" || { echo "FAILED: the overruns are no fault"; failed=1; }
[ $status -eq 1 ] || { echo "FAILED: exit status $status, not 1"; failed=1; }
[ $failed -eq 0 ] || echo "$out"
exit $failed
