#!/usr/bin/env bash
# Checks that tools/match.sh reports each way an engine can fail a game: it
# puts fake-engine.sh, misbehaving after three moves, in Quillmere's place
# against the real engine ENGINE and expects the match to fail with that fault.
#   tests/match/faults.sh ENGINE OUTPUT_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "$1") out=$2
failed=0
for case in "illegal:illegal move" "slow:time forfeit" "crash:disconnect/crash" "mute:stall (no readyok)"; do
  mode=${case%%:*} fault=${case#*:}
  report=$(FAKE_MODE=$mode FAKE_ENGINE=$engine \
    "$here/../../tools/match.sh" -c 2 -e "$here/fake-engine.sh" -o "$out/$mode" "$engine" 2 1+0.01 2>&1)
  status=$?
  [ $status -eq 77 ] && { echo "$report"; exit 77; }
  if [ $status -eq 1 ] && grep -qF "Faults of quillmere: " <<<"$report" &&
     grep "^Faults of quillmere: " <<<"$report" | grep -qE "$(sed 's/[()/]/\\&/g' <<<"$fault") [1-9]"; then
    echo "ok: $mode is reported as $fault"
  else
    echo "FAILED: $mode (status $status) is not reported as $fault:"
    echo "$report"
    failed=1
  fi
done
exit $failed
