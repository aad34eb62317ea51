#!/usr/bin/env python3
"""Makes an EPD book of endgame positions that one side wins with perfect play.

Usage: tools/endgame_book.py [--count N] [--seed S] [--stockfish PATH] TABLES > book.epd

TABLES is a Syzygy folder (or several separated by ':'), for example the
5-piece set that ../shared/tools/syzygy/generate.sh 5 makes. Positions are
placed at random, a few endgames at a time in turn (four and five pieces,
whichever of them TABLES holds), with the stronger side White or Black at
random and either side to move. Debian's stockfish, given the same tables,
judges each at depth 1, where its root probe decides: a position is kept
when its score is a tablebase win or loss (a win for one side within the
50-move rule), not a mate the search already sees, and the side to move is
not in check and has no capture to make. Each line is the four FEN fields
and two operations: `id "KRPvKR 7"` and `c0 "1-0"` or `c0 "0-1"` (who wins).

Exit status 0 when COUNT positions were found, 1 otherwise.
"""

import argparse
import os
import random
import subprocess
import sys

# The endgames, stronger side first, in the tables' naming.
ENDGAMES = [
    "KQvKR", "KRvKN", "KRvKB", "KBNvK", "KRvKP", "KQvKP", "KPvKP", "KBBvK",
    "KRPvKR", "KQPvKQ", "KRBvKR", "KQvKRP", "KRvKPP", "KBPvKB", "KRRvKR", "KQRvKQ",
    "KBNvKP", "KRPvKB", "KPPvKP", "KQvKBN",
]

KNIGHT_STEPS = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING_STEPS = [(x, y) for x in (-1, 0, 1) for y in (-1, 0, 1) if (x, y) != (0, 0)]
ROOK_LINES = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_LINES = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def on_board(f, r):
    return 0 <= f < 8 and 0 <= r < 8


def attacks(board, f, r):
    """The squares the piece on (f, r) attacks."""
    piece = board[(f, r)]
    kind, white = piece.upper(), piece.isupper()
    if kind == "P":
        step = 1 if white else -1
        return [(f + d, r + step) for d in (-1, 1) if on_board(f + d, r + step)]
    if kind in "NK":
        steps = KNIGHT_STEPS if kind == "N" else KING_STEPS
        return [(f + x, r + y) for x, y in steps if on_board(f + x, r + y)]
    lines = {"R": ROOK_LINES, "B": BISHOP_LINES, "Q": ROOK_LINES + BISHOP_LINES}[kind]
    squares = []
    for x, y in lines:
        g, s = f + x, r + y
        while on_board(g, s):
            squares.append((g, s))
            if (g, s) in board:
                break
            g, s = g + x, s + y
    return squares


def attacked_by(board, white):
    return {sq for (f, r), p in board.items() if p.isupper() == white for sq in attacks(board, f, r)}


def king(board, white):
    return next(sq for sq, p in board.items() if p == ("K" if white else "k"))


def random_position(rng, endgame):
    """A legal placement of the endgame, or None: (board, white to move)."""
    strong, weak = endgame.split("v")
    strong_is_white = rng.random() < 0.5
    board = {}
    for pieces, white in ((strong, strong_is_white), (weak, not strong_is_white)):
        for kind in pieces:
            while True:
                sq = (rng.randrange(8), rng.randrange(8))
                if sq not in board and not (kind == "P" and sq[1] in (0, 7)):
                    break
            board[sq] = kind if white else kind.lower()
    white_to_move = rng.random() < 0.5
    if king(board, not white_to_move) in attacked_by(board, white_to_move):
        return None  # the side not to move is in check
    if king(board, white_to_move) in attacked_by(board, not white_to_move):
        return None  # keep to quiet positions: not in check ...
    ours = [sq for sq, p in board.items() if p.isupper() == white_to_move]
    if any(t in board and board[t].isupper() != white_to_move for f, r in ours for t in attacks(board, f, r)):
        return None  # ... and nothing to take
    return board, white_to_move


def fen(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            if (f, r) in board:
                row += (str(empty) if empty else "") + board[(f, r)]
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - -"


class Stockfish:
    def __init__(self, path, tables):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name SyzygyPath value " + tables)
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, start):
        lines = []
        for line in self.process.stdout:
            lines.append(line.strip())
            if line.startswith(start):
                return lines
        raise RuntimeError("stockfish ended")

    def score(self, position):
        """('cp' or 'mate', value) for the side to move, at depth 1."""
        self.send("position fen " + position + " 0 1")
        self.send("go depth 1")
        info = [l for l in self.wait_for("bestmove") if l.startswith("info depth") and " score " in l]
        words = info[-1].split(" score ")[1].split()
        return words[0], int(words[1])

    def close(self):
        self.send("quit")
        self.process.wait()


def has_table(tables, endgame):
    return any(os.path.exists(os.path.join(folder, endgame + ".rtbw")) for folder in tables.split(":") if folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tables")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    args = parser.parse_args()

    endgames = [e for e in ENDGAMES if has_table(args.tables, e)]
    if not endgames:
        sys.exit("no table of these endgames in " + args.tables)
    rng = random.Random(args.seed)
    stockfish = Stockfish(args.stockfish, args.tables)
    found, tried, turn = 0, 0, 0
    per_endgame = {e: 0 for e in endgames}
    while found < args.count and tried < 200 * args.count:
        endgame = endgames[turn % len(endgames)]
        turn += 1
        placed = random_position(rng, endgame)
        if placed is None:
            continue
        tried += 1
        board, white_to_move = placed
        position = fen(board, white_to_move)
        kind, value = stockfish.score(position)
        if kind != "cp" or abs(value) < 5000:
            continue  # a draw, a cursed result, or a mate already in sight
        white_wins = (value > 0) == white_to_move
        per_endgame[endgame] += 1
        print(f'{position} id "{endgame} {per_endgame[endgame]}"; c0 "{"1-0" if white_wins else "0-1"}";')
        found += 1
    stockfish.close()
    print(f"{found} positions from {tried} tried: " +
          ", ".join(f"{e} {n}" for e, n in per_endgame.items() if n), file=sys.stderr)
    sys.exit(0 if found == args.count else 1)


if __name__ == "__main__":
    main()
