#!/usr/bin/env bash
# Measures how Quillmere at UCI_LimitStrength plays against Debian's
# stockfish at UCI_LimitStrength with the same UCI_Elo, at each level given,
# and prints one line per level: the level, the games, the score and the
# Elo difference with its 95% error as fastchess reports it (positive:
# Quillmere is the stronger). The UCI_Elo scale of stockfish is the
# reference, so a difference near 0 means the level is calibrated.
#
#   tools/strength_calibration.sh [-c CONCURRENCY] [-e ENGINE] [-o DIR] GAMES TC LEVEL...
#   e.g. tools/strength_calibration.sh -c 4 100 10+0.1 1350 1500 1700 1900 2100
#
# Each level is a tools/match.sh match (output in DIR/elo-LEVEL, by default
# build/calibration-TC). The table lines go to standard output, fastchess's
# progress to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

concurrency=2 engine_args=() out=
while [ $# -gt 0 ]; do
  case $1 in
    -c) concurrency=$2; shift 2 ;;
    -e) engine_args=(-e "$2"); shift 2 ;;
    -o) out=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -ge 3 ] || usage
games=$1 tc=$2
shift 2
out=${out:-$root/build/calibration-$tc}
mkdir -p "$out"

printf '%-8s %6s %8s  %s\n' "UCI_Elo" "games" "score" "Elo difference (Quillmere - stockfish)"
for level in "$@"; do
  set +e
  "$root/tools/match.sh" -c "$concurrency" "${engine_args[@]}" -o "$out/elo-$level" --elo "$level" \
    --our-option UCI_LimitStrength=true --our-option "UCI_Elo=$level" stockfish "$games" "$tc" \
    >"$out/elo-$level.report" 2>"$out/elo-$level.progress"
  set -e
  summary=$out/elo-$level/fastchess.out
  elo=$(grep '^Elo:' "$summary" | tail -1 | sed 's/^Elo: \([^,]*\),.*/\1/')
  played=$(grep '^Games:' "$summary" | tail -1 | sed 's/^Games: \([0-9]*\),.*/\1/')
  score=$(grep '^Games:' "$summary" | tail -1 | sed 's/.*(\(.*\)).*/\1/')
  printf '%-8s %6s %8s  %s\n' "$level" "${played:-?}" "${score:-?}" "${elo:-?}"
done
