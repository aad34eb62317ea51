#!/usr/bin/env python3
"""Writes a hand-made network file whose output is the material balance.

The engine's default network until a trained one replaces it, and a check of
the inference: every position's score is exactly, in centipawns from the
side to move's view, pawn 100, knight 300, bishop 300, rook 500, queen 900.

How: hidden neurons come in pairs. For a piece type t, a pair holds
A = B0 + K * d and B = B0 - K * d, where d is (own pieces of type t) -
(the other side's), which stays within [-10, 10]. With SCReLU, the output
weight W on A and -W on B gives W * (A^2 - B^2) = 4 * W * B0 * K * d, exactly
linear in d while A and B stay inside [0, QA]. Each such pair, in both
halves of the output, is worth 4 * W * B0 * K * 2 = 346,800 in the output
sum for B0 = 102, K = 5, W = 85; the format turns a sum S into
S / QA * SCALE / (QA * QB) centipawns, so 10,404 per centipawn: a pair is
33 1/3 centipawns, and a piece of value V takes 3 * V / 100 pairs (3 for a
pawn, 27 for a queen; 63 pairs in all). With multiples of 100 every
division is exact.

Usage: make_material_network.py OUT [HIDDEN]   (HIDDEN: 256 by default)
"""

import struct
import sys

INPUTS, QA, QB, SCALE = 768, 255, 64, 400
B0, K, W = 102, 5, 85
VALUES = [100, 300, 300, 500, 900]  # pawn .. queen; the king is worth nothing


def fnv1a(data: bytes) -> int:
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def build(hidden: int) -> bytes:
    ft_weights = [[0] * hidden for _ in range(INPUTS)]
    ft_bias = [0] * hidden
    out_weights = [0] * (2 * hidden)
    neuron = 0
    for piece_type, value in enumerate(VALUES):
        for _ in range(3 * value // 100):
            a, b = neuron, neuron + 1
            neuron += 2
            ft_bias[a] = ft_bias[b] = B0
            for square in range(64):
                own = 64 * piece_type + square
                other = 384 + own
                ft_weights[own][a], ft_weights[own][b] = K, -K
                ft_weights[other][a], ft_weights[other][b] = -K, K
            # Side to move's half: +W on A, -W on B. The other side's half
            # sees d negated, so the signs turn round.
            out_weights[a], out_weights[b] = W, -W
            out_weights[hidden + a], out_weights[hidden + b] = -W, W
    assert neuron <= hidden, "the hidden layer is too small for the pairs"
    body = bytearray()
    for row in ft_weights:
        body += struct.pack(f"<{hidden}h", *row)
    body += struct.pack(f"<{hidden}h", *ft_bias)
    body += struct.pack(f"<{2 * hidden}h", *out_weights)
    body += struct.pack("<i", 0)
    header = b"QUILLNET" + struct.pack("<8I", 1, INPUTS, hidden, 1, 1, QA, QB, SCALE)
    header += struct.pack("<Q", fnv1a(bytes(body)))
    assert len(header) == 48
    return header + bytes(body)


def main() -> None:
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    hidden = int(sys.argv[2]) if len(sys.argv) == 3 else 256
    with open(sys.argv[1], "wb") as out:
        out.write(build(hidden))


if __name__ == "__main__":
    main()
