#!/usr/bin/env bash
# A misbehaving engine for the match tests. It relays the UCI conversation to
# the real engine $FAKE_ENGINE and, once that has played $FAKE_AFTER moves
# (default 3), misbehaves as $FAKE_MODE says:
#   illegal  answers every later search with the illegal move a1a1
#   slow     holds every later best move back for three seconds
#   crash    dies of SIGSEGV on the next go
#   mute     stops answering isready
set -u
after=${FAKE_AFTER:-3}
coproc engine { exec "$FAKE_ENGINE"; }
# The coprocess's descriptors do not reach subshells; a copy does.
exec 3<&"${engine[0]}"

moves=0
while IFS= read -r line; do
  if [[ $line == bestmove* ]] && ((++moves > after)); then
    case $FAKE_MODE in
      illegal) line="bestmove a1a1" ;;
      slow) sleep 3 ;;
    esac
  fi
  printf '%s\n' "$line"
done <&3 &

searches=0
while IFS= read -r line; do
  if ((searches >= after)); then
    case $FAKE_MODE in
      crash) [[ $line == go* ]] && { kill "$engine_PID"; kill -SEGV $$; } ;;
      mute) [[ $line == isready ]] && continue ;;
    esac
  fi
  [[ $line == go* ]] && ((searches++))
  printf '%s\n' "$line" >&"${engine[1]}"
  [[ $line == quit ]] && break
done
exec {engine[1]}>&-
wait
