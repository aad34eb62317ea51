#!/usr/bin/env bash
# Makes a network from Quillmere's own games: self-play data, training,
# export, the check of the exported file against the trainer's float
# network, and a short match with the network against the hand-written
# evaluation. Each step is timed.
#
#   tools/train-network.sh [options] DIR POSITIONS EPOCHS GAMES
#
# DIR holds everything: data/ (the shards; a second run adds new shards to
# them), train/ (each epoch's checkpoint and network file), net.qnet with
# net.ckpt, and match/. POSITIONS more positions are generated (0: train on
# the data already there); EPOCHS of training; GAMES of the match at the
# time control (0: no match). The defaults are the recipe of the built-in
# network (docs/training.md).
#
# Options:
#   --threads N     threads of the data generation and the training (default 8)
#   --nodes N       soft node budget of each self-play move (default 3500)
#   --seed N        the seed of the data and of the training (default 1)
#   --hidden H      hidden size (default 256)   --buckets B  output buckets (default 8)
#   --lambda L      weight of the search score in the target (default 0.9)
#   --lr R          learning rate (default 0.002)
#   --network FILE  self-play with this network (UseNNUE) instead of the
#                   hand-written evaluation
#   --tc TC         the match's time control (default 10+0.1)
#   -c N            games played at once in the match (default 4)
#   -b DIR          the build folder with the three programs (default build,
#                   built first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

threads=8 nodes=3500 seed=1 hidden=256 buckets=8 lambda=0.9 lr=0.002 network= tc=10+0.1 concurrency=4 build=
while [ $# -gt 0 ]; do
  case $1 in
    --threads) threads=$2; shift 2 ;;
    --nodes) nodes=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --hidden) hidden=$2; shift 2 ;;
    --buckets) buckets=$2; shift 2 ;;
    --lambda) lambda=$2; shift 2 ;;
    --lr) lr=$2; shift 2 ;;
    --network) network=$(realpath "$2"); shift 2 ;;
    --tc) tc=$2; shift 2 ;;
    -c) concurrency=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 4 ] || usage
dir=$1 positions=$2 epochs=$3 games=$4
[[ $positions =~ ^[0-9]+$ && $epochs =~ ^[1-9][0-9]*$ && $games =~ ^[0-9]+$ ]] || usage

if [ -z "$build" ]; then
  build=$root/build
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build" --target quillmere quillmere-datagen quillmere-train >&2
fi
build=$(realpath "$build")
mkdir -p "$dir"
dir=$(realpath "$dir")

# step NAME COMMAND...: runs the command and says how long it took.
step() {
  local name=$1 start
  shift
  start=$(date +%s)
  echo "== $name: $*" >&2
  "$@"
  echo "== $name took $(($(date +%s) - start)) s" >&2
}

if [ "$positions" -gt 0 ]; then
  network_args=()
  [ -n "$network" ] && network_args=(--network "$network")
  step data "$build/quillmere-datagen" --out "$dir/data" --positions "$positions" --threads "$threads" \
    --nodes "$nodes" --seed "$seed" "${network_args[@]}"
fi
step training "$build/quillmere-train" --threads "$threads" --epochs "$epochs" --hidden "$hidden" \
  --buckets "$buckets" --lambda "$lambda" --lr "$lr" --seed "$seed" --out "$dir/train" --export "$dir/net.qnet" \
  "$dir/data"
step check "$build/quillmere-train" --check "$dir/net.qnet" "$dir/data"
if [ "$games" -gt 0 ]; then
  step match "$root/tools/match.sh" -c "$concurrency" -e "$build/quillmere" -o "$dir/match" \
    --our-option UseNNUE=true --our-option "EvalFile=$dir/net.qnet" self "$games" "$tc"
fi
