#!/usr/bin/env python3
"""Checks Quillmere's Chess960 move generation against Debian's stockfish.

    tools/chess960_probe.py [--build DIR] [--games N] [--seed S]

1. Every one of the 960 start positions: the perft count at depth 4 of
   `quillmere-perft --chess960` against stockfish's `go perft 4`.
2. Random games from random start positions, their moves drawn from
   stockfish's legal moves (`go perft 1`, castling as the king taking its
   rook): at sampled plies the perft count at depth 3 (every fourth sample
   also at depth 4) of stockfish's FEN of the position (Shredder-FEN), and
   the position Quillmere reaches from the start position and the game's
   moves through `position fen ... moves ...` (the UCI move text) against
   stockfish's.

Prints the figures and every difference; exits 1 when there is one. Needs
the build's quillmere and quillmere-perft and /usr/games/stockfish.
"""

import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess960_book import start_positions  # noqa: E402

STOCKFISH = "/usr/games/stockfish"


class Stockfish:
    """One stockfish process in Chess960 mode, asked one thing at a time."""

    def __init__(self):
        self.process = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.read_until("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended unexpectedly")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def position(self, fen, moves):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))

    def perft(self, fen, moves, depth):
        """The leaf count and the count below each root move."""
        self.position(fen, moves)
        self.send(f"go perft {depth}")
        split = {}
        for line in self.read_until("Nodes searched:"):
            move, colon, count = line.partition(": ")
            if colon and count.isdigit() and 4 <= len(move) <= 5:
                split[move] = int(count)
            if line.startswith("Nodes searched:"):
                return int(line.split(":")[1]), split

    def fen(self, fen, moves):
        self.position(fen, moves)
        self.send("d")
        lines = self.read_until("Checkers:")
        return next(line[len("Fen: "):] for line in lines if line.startswith("Fen: "))


def our_perft(build, fen, depth):
    result = subprocess.run([os.path.join(build, "quillmere-perft"), "--chess960", str(depth), fen],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        return f"error: {result.stderr.strip()}"
    return int(result.stdout.split("\n")[0])


def our_fens(build, games):
    """The FEN Quillmere prints (`d`) after each (start, moves) pair."""
    commands = ["setoption name UCI_Chess960 value true"]
    for start, moves in games:
        commands.append(f"position fen {start}" + (" moves " + " ".join(moves) if moves else ""))
        commands.append("d")
    commands.append("quit")
    result = subprocess.run([os.path.join(build, "quillmere")], input="\n".join(commands) + "\n",
                            capture_output=True, text=True, check=False)
    if result.stderr:
        print(result.stderr, file=sys.stderr, end="")
    return [line[len("FEN: "):] for line in result.stdout.split("\n") if line.startswith("FEN: ")]


def normalised(fen):
    """A FEN's placement, side to move, castling rooks and clocks, with the
    castling field read as X-FEN or Shredder-FEN alike: the same position
    written in either form compares equal. The en passant field is left
    out: stockfish writes it only when a capture is possible."""
    placement, side, castling, _, halfmove, fullmove = fen.split(" ")
    ranks = []
    for rank_text in placement.split("/"):
        rank = ""
        for c in rank_text:
            rank += "." * int(c) if c.isdigit() else c
        ranks.append(rank)
    rooks = set()
    for c in castling.replace("-", ""):
        white = c.isupper()
        back = ranks[7] if white else ranks[0]
        king_file = back.find("K" if white else "k")
        rook = "R" if white else "r"
        if c.upper() == "K":
            files = [f for f in range(7, king_file, -1) if back[f] == rook][:1]
        elif c.upper() == "Q":
            files = [f for f in range(0, king_file) if back[f] == rook][:1]
        else:
            files = [ord(c.upper()) - ord("A")]
        rooks.update(("w" if white else "b", f) for f in files)
    return placement, side, tuple(sorted(rooks)), halfmove, fullmove


def is_castling(fen, move):
    """Whether a move of the side to move is the king taking its own rook."""
    placement = fen.split(" ")[0]
    squares = {}
    for rank_index, rank_text in enumerate(placement.split("/")):
        file = 0
        for c in rank_text:
            if c.isdigit():
                file += int(c)
            else:
                squares["abcdefgh"[file] + str(8 - rank_index)] = c
                file += 1
    mover, target = squares.get(move[:2], ""), squares.get(move[2:4], "")
    return mover in ("K", "k") and target == ("R" if mover == "K" else "r")


def split_differences(build, fen, depth, theirs):
    """The root moves whose counts differ, for the report."""
    # Our divide: perft depth - 1 below each of stockfish's moves.
    lines = []
    stockfish = Stockfish()
    for move, count in sorted(theirs.items()):
        after = stockfish.fen(fen, [move])
        ours = our_perft(build, after, depth - 1) if depth > 1 else 1
        if ours != count:
            lines.append(f"    {move}: {ours} here vs {count} for stockfish")
    stockfish.process.kill()
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build"), help="the build directory")
    parser.add_argument("--games", type=int, default=250, help="random games (default 250)")
    parser.add_argument("--samples", type=int, default=16, help="positions sampled per game (default 16)")
    parser.add_argument("--seed", type=int, default=960, help="seed of the random games")
    parser.add_argument("--start-depth", type=int, default=4, help="depth for the start positions (default 4)")
    parser.add_argument("--skip-starts", action="store_true", help="only the random games")
    args = parser.parse_args()
    if not os.access(STOCKFISH, os.X_OK):
        print(f"{STOCKFISH} is not installed", file=sys.stderr)
        return 2

    failures = 0
    stockfish = Stockfish()

    # 1. The start positions.
    if not args.skip_starts:
        starts = start_positions()
        checked = 0
        for fen in starts:
            theirs, split = stockfish.perft(fen, [], args.start_depth)
            ours = our_perft(args.build, fen, args.start_depth)
            checked += 1
            if ours != theirs:
                failures += 1
                print(f"start {fen}: perft {args.start_depth} {ours} here vs {theirs} for stockfish")
                print(split_differences(args.build, fen, args.start_depth, split))
        print(f"start positions: {checked} at depth {args.start_depth}, {failures} differences")

    # 2. Random games. Castling is played whenever it is legal, half of the
    # time, so that games reach positions after every kind of castling.
    rng = random.Random(args.seed)
    starts = start_positions()
    samples = []  # (start, moves, stockfish's FEN)
    castling_plies = castles = 0
    for _ in range(args.games):
        start = rng.choice(starts)
        moves = []
        fen = start
        length = rng.randint(20, 120)
        plies = set(rng.sample(range(1, length + 1), min(args.samples, length)))
        for ply in range(1, length + 1):
            _, legal = stockfish.perft(start, moves, 1)
            if not legal:
                break
            castling = sorted(move for move in legal if is_castling(fen, move))
            castling_plies += bool(castling)
            if castling and rng.random() < 0.5:
                moves.append(rng.choice(castling))
                castles += 1
            else:
                moves.append(rng.choice(sorted(legal)))
            fen = stockfish.fen(start, moves)
            if ply in plies:
                samples.append((start, list(moves), fen))
    print(f"random games: castling was legal at {castling_plies} plies and played {castles} times")

    perft_failures = 0
    counted = {3: 0, 4: 0}
    for index, (start, moves, fen) in enumerate(samples):
        for depth in (3, 4) if index % 4 == 0 else (3,):
            theirs, split = stockfish.perft(fen, [], depth)
            ours = our_perft(args.build, fen, depth)
            counted[depth] += 1
            if ours != theirs:
                perft_failures += 1
                print(f"game position {fen}: perft {depth} {ours} here vs {theirs} for stockfish")
                print(split_differences(args.build, fen, depth, split))
    print(f"random games: {args.games} games, {len(samples)} positions, {counted[3]} at depth 3 and "
          f"{counted[4]} at depth 4, {perft_failures} differences")

    fen_failures = 0
    ours = our_fens(args.build, [(start, moves) for start, moves, _ in samples])
    if len(ours) != len(samples):
        print(f"quillmere printed {len(ours)} FENs for {len(samples)} positions")
        fen_failures += 1
    for (start, moves, theirs), mine in zip(samples, ours):
        if normalised(mine) != normalised(theirs):
            fen_failures += 1
            print(f"after position fen {start} moves {' '.join(moves)}:\n    {mine} here\n    {theirs} for stockfish")
    print(f"positions reached through the UCI move text: {len(samples)}, {fen_failures} differences")

    stockfish.process.kill()
    return 1 if failures or perft_failures or fen_failures else 0


if __name__ == "__main__":
    sys.exit(main())
