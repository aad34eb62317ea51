#!/usr/bin/env bash
# Soak test, not part of the suite: many fast games to shake out rare faults.
#   tools/soak.sh [GAMES] [match.sh options, e.g. -c 4 or -e PATH]
# plays GAMES games (default 200) of Quillmere against itself and as many
# against Debian's glaurung, at 1 s + 0.01 s, prints tools/match.sh's report
# of each part (score, terminations, faults) and then the verdict of both.
# Exits with 1 when either part found a fault.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
games=200
if [ $# -gt 0 ] && [[ $1 != -* ]]; then games=$1; shift; fi

status=0 verdicts=
for opponent in self glaurung; do
  report=$("$root/tools/match.sh" "$@" "$opponent" "$games" 1+0.01)
  [ $? -eq 0 ] || status=1
  echo "$report"
  verdicts+="$opponent: $(grep -E '^Games: |^(OK|FAILED):' <<<"$report" | tr '\n' ' ')"$'\n'
done
echo "== Soak of $games games each at 1+0.01"
printf '%s' "$verdicts"
exit $status
