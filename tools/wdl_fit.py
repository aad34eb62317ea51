#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL to Quillmere's own games.

    tools/wdl_fit.py [--summary FILE] DATA_FILE_OR_FOLDER ...

reads the training records that quillmere-datagen writes (files of 32-byte
records after a 16-byte "QUILLDAT" header; a folder means every *.qdat file
in it): the position, the search score from the side to move's view, and the
game's result from the same view. The model is the logistic one

    win  = 1 / (1 + exp((a(m) - score) / b(m)))
    loss = 1 / (1 + exp((a(m) + score) / b(m)))
    draw = 1 - win - loss

where m is the material on the board (pawn 1, knight and bishop 3, rook 5,
queen 9; clamped to 4..78) and a and b are cubics in m / 58. For every
material count with 2000 positions or more, a and b are fitted by maximum
likelihood, then the cubics by least squares through them, weighted by the
positions of each count. It prints the
coefficients as C++ (for quillmere_uci/src/wdl_model.hpp) and a summary: the
data, and the predicted and observed results by score bucket.

Positions with a mate score or a score beyond 2000 centipawns are left out.
Pure Python, no packages.
"""
import glob
import math
import os
import struct
import sys

MATERIAL_MIN, MATERIAL_MAX, MATERIAL_NORM = 4, 78, 58
SCORE_LIMIT = 2000
# The material of both nibbles of a code byte (codes 0..11: White then Black
# pawn, knight, bishop, rook, queen, king; 12 and 13 castling rooks).
CODE_VALUE = [1, 3, 3, 5, 9, 0, 1, 3, 3, 5, 9, 0, 5, 5, 0, 0]
BYTE_VALUE = bytes(CODE_VALUE[b & 15] + CODE_VALUE[b >> 4] for b in range(256))


def record_files(paths):
    for path in paths:
        if os.path.isdir(path):
            yield from sorted(glob.glob(os.path.join(path, "*.qdat")))
        else:
            yield path


def read_counts(paths):
    """counts[(material, score)] = [losses, draws, wins]; and the totals."""
    counts = {}
    files = records = skipped = 0
    for name in record_files(paths):
        with open(name, "rb") as f:
            data = f.read()
        if len(data) < 16 or data[:8] != b"QUILLDAT" or struct.unpack_from("<II", data, 8) != (1, 32):
            print(f"{name}: not a training data file, left out", file=sys.stderr)
            continue
        files += 1
        end = 16 + (len(data) - 16) // 32 * 32  # a record still being written is left out
        for offset in range(16, end, 32):
            occupied = int.from_bytes(data[offset:offset + 8], "little")
            score, result = struct.unpack_from("<hB", data, offset + 24)
            records += 1
            if abs(score) > SCORE_LIMIT or result > 2:
                skipped += 1
                continue
            # Unused nibbles are 0, the code of a pawn: take them off again.
            material = sum(data[offset + 8:offset + 24].translate(BYTE_VALUE)) - (32 - bin(occupied).count("1"))
            material = min(max(material, MATERIAL_MIN), MATERIAL_MAX)
            key = (material, score)
            cell = counts.get(key)
            if cell is None:
                cell = counts[key] = [0, 0, 0]
            cell[result] += 1
    return counts, files, records, skipped


def probabilities(score, a, b):
    win = 1.0 / (1.0 + math.exp(min(50.0, (a - score) / b)))
    loss = 1.0 / (1.0 + math.exp(min(50.0, (a + score) / b)))
    return win, max(1e-12, 1.0 - win - loss), loss


def log_likelihood(cells, a, b):
    total = 0.0
    for score, (l, d, w) in cells:
        pw, pd, pl = probabilities(score, a, b)
        total += w * math.log(max(pw, 1e-12)) + d * math.log(pd) + l * math.log(max(pl, 1e-12))
    return total


def fit_ab(cells):
    """The (a, b) of most likelihood, by a shrinking pattern search."""
    a, b, step = 150.0, 80.0, 64.0
    best = log_likelihood(cells, a, b)
    while step > 0.05:
        moved = False
        for da, db in ((step, 0), (-step, 0), (0, step), (0, -step)):
            na, nb = a + da, b + db
            if nb <= 1.0:
                continue
            value = log_likelihood(cells, na, nb)
            if value > best:
                a, b, best, moved = na, nb, value, True
                break
        if not moved:
            step /= 2
    return a, b


def weighted_cubic(xs, ys, weights):
    """Least-squares cubic through (x, y) with weights: [c0, c1, c2, c3]."""
    n = 4
    m = [[0.0] * (n + 1) for _ in range(n)]
    for x, y, w in zip(xs, ys, weights):
        powers = [x ** k for k in range(n)]
        for i in range(n):
            for j in range(n):
                m[i][j] += w * powers[i] * powers[j]
            m[i][n] += w * powers[i] * y
    for col in range(n):  # Gaussian elimination with partial pivoting
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(n):
            if r != col:
                factor = m[r][col] / m[col][col]
                for c in range(col, n + 1):
                    m[r][c] -= factor * m[col][c]
    return [m[i][n] / m[i][i] for i in range(n)]


def cubic(c, x):
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]


def main(argv):
    summary_path = None
    if len(argv) >= 2 and argv[0] == "--summary":
        summary_path, argv = argv[1], argv[2:]
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    counts, files, records, skipped = read_counts(argv)
    by_material = {}
    for (material, score), cell in counts.items():
        by_material.setdefault(material, []).append((score, cell))
    xs, a_values, b_values, weights = [], [], [], []
    for material in sorted(by_material):
        cells = by_material[material]
        n = sum(sum(c) for _, c in cells)
        if n < 2000:
            continue
        a, b = fit_ab(cells)
        xs.append(material / MATERIAL_NORM)
        a_values.append(a)
        b_values.append(b)
        weights.append(n)
    ca = weighted_cubic(xs, a_values, weights)
    cb = weighted_cubic(xs, b_values, weights)

    lines = []
    used = records - skipped
    results = [0, 0, 0]
    for cell in counts.values():
        for i in range(3):
            results[i] += cell[i]
    lines.append(f"Data: {records} positions in {files} files, {skipped} left out (mate scores or |score| > "
                 f"{SCORE_LIMIT}), {used} used: {results[2]} won, {results[1]} drawn, {results[0]} lost by the "
                 f"side to move.")
    lines.append("Model: a(t) = %.3f + %.3f t + %.3f t^2 + %.3f t^3, b(t) = %.3f + %.3f t + %.3f t^2 + %.3f t^3,"
                 " t = clamp(material, 4, 78) / 58." % (*ca, *cb))
    lines.append("")
    lines.append("Per material count (fitted alone, then from the cubics):")
    lines.append("material positions      a      b   cubic a  cubic b")
    for x, a, b, w in zip(xs, a_values, b_values, weights):
        lines.append(f"{round(x * MATERIAL_NORM):8d} {w:9d} {a:6.1f} {b:6.1f} {cubic(ca, x):9.1f} {cubic(cb, x):8.1f}")
    lines.append("")
    lines.append("By score bucket (centipawns, side to move), per mille, predicted by the model / observed:")
    lines.append("   score  positions    win pred/obs   draw pred/obs   loss pred/obs")
    buckets = {}
    for (material, score), cell in counts.items():
        bucket = max(-8, min(8, int(math.floor((score + 25) / 50))))
        t = material / MATERIAL_NORM
        pw, pd, pl = probabilities(score, cubic(ca, t), cubic(cb, t))
        entry = buckets.setdefault(bucket, [0, 0.0, 0.0, 0.0, 0, 0, 0])
        n = sum(cell)
        entry[0] += n
        entry[1] += n * pw
        entry[2] += n * pd
        entry[3] += n * pl
        entry[4] += cell[2]
        entry[5] += cell[1]
        entry[6] += cell[0]
    worst = 0.0
    for bucket in sorted(buckets):
        n, pw, pd, pl, w, d, l = buckets[bucket]
        label = f"<= {bucket * 50 + 25 - 50}" if bucket == -8 else (f">= {bucket * 50 - 25}" if bucket == 8 else
                                                                   f"{bucket * 50:+d}")
        obs = [1000 * w / n, 1000 * d / n, 1000 * l / n]
        pred = [1000 * pw / n, 1000 * pd / n, 1000 * pl / n]
        worst = max(worst, max(abs(p - o) for p, o in zip(pred, obs)))
        lines.append(f"{label:>8} {n:10d}   {pred[0]:5.0f} /{obs[0]:5.0f}   {pred[1]:5.0f} /{obs[1]:5.0f}"
                     f"   {pred[2]:5.0f} /{obs[2]:5.0f}")
    lines.append(f"Largest difference between predicted and observed: {worst:.0f} per mille.")
    text = "\n".join(lines) + "\n"
    print(text, end="")
    print("// C++ for the model's coefficients:")
    print("inline constexpr std::array<double, 4> WDL_A{%.3f, %.3f, %.3f, %.3f};" % tuple(ca))
    print("inline constexpr std::array<double, 4> WDL_B{%.3f, %.3f, %.3f, %.3f};" % tuple(cb))
    if summary_path:
        with open(summary_path, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
