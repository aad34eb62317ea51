#!/usr/bin/env python3
"""The 960 start positions of Chess960, one FEN a line in Scharnagl's
numbering (position 518 is the standard one), castling rights in X-FEN form
("KQkq": in every start position each rook is the outermost on its side of
the king).

    tools/chess960_book.py [--epd] > chess960.epd

With --epd the lines are EPD records as match managers read them (the four
position fields and the clocks as "hmvc 0; fmvn 1;").
"""

import sys

# Where the two knights go among the five squares left after the bishops and
# the queen, by the number's last digit.
KNIGHTS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(number):
    """The white back rank of start position `number` (0..959), a-file first."""
    rank = [None] * 8
    number, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    rank[2 * dark] = "B"
    number, queen = divmod(number, 6)
    empty = [file for file in range(8) if rank[file] is None]
    rank[empty[queen]] = "Q"
    empty = [file for file in range(8) if rank[file] is None]
    for index in KNIGHTS[number]:
        rank[empty[index]] = "N"
    # The three squares left take rook, king, rook in that order, so the king
    # stands between its rooks.
    for file, piece in zip([file for file in range(8) if rank[file] is None], "RKR"):
        rank[file] = piece
    return "".join(rank)


def start_fen(number):
    white = back_rank(number)
    return f"{white.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{white} w KQkq - 0 1"


def start_positions():
    return [start_fen(number) for number in range(960)]


def main(arguments):
    epd = arguments == ["--epd"]
    if arguments and not epd:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for fen in start_positions():
        if epd:
            fields = fen.split(" ")
            print(" ".join(fields[:4]) + " hmvc 0; fmvn 1;")
        else:
            print(fen)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
