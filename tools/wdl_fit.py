#!/usr/bin/env python3
"""Fits a win/draw/loss model of UCI_ShowWDL to Quillmere's own games.

    tools/wdl_fit.py [--summary FILE] [--title TEXT] [--start A0,..,A3,B0,..,B3]
                     [--jobs N] [--check A0,..,A3,B0,..,B3] DATA_FILE_OR_FOLDER ...

reads the training records that quillmere-datagen writes (files of 32-byte
records after a 16-byte "QUILLDAT" header; a folder means every *.qdat file
in it; a record cut short at the end of a file is left out): the position,
the search score from the side to move's view, and the game's result from
the same view. The model is the logistic one

    win  = 1 / (1 + exp((a(t) - score) / b(t)))
    loss = 1 / (1 + exp((a(t) + score) / b(t)))
    draw = 1 - win - loss

where t is the material on the board (pawn 1, knight and bishop 3, rook 5,
queen 9; clamped to 4..78) divided by 58, and a and b are cubics in t. The
eight coefficients are fitted together, by maximum likelihood over all
positions: Fisher scoring (Newton's method with the expected information),
each step halved until the likelihood rises, from --start (by default the
model of the hand-written evaluation) until a step gains less than 1e-6 of
log-likelihood per position.

With --check it fits nothing and compares the model given with the data.
It prints the coefficients as C++ (for quillmere_uci/src/wdl_model.hpp) and
a summary: the data, and the predicted and observed results by score
bucket and by material.

Positions with a mate score or a score beyond 2000 centipawns are left out.
Pure Python, no packages.
"""
import argparse
import glob
import math
import multiprocessing
import os
import struct
import sys

MATERIAL_MIN, MATERIAL_MAX, MATERIAL_NORM = 4, 78, 58
SCORE_LIMIT = 2000
# The model of the hand-written evaluation before the joint fit: the start.
DEFAULT_START = [1247.589, -4298.886, 5104.470, -1903.011, 426.284, -1168.997, 1435.173, -512.877]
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


def read_file(name):
    """(name, counts, records, skipped) of one file; counts[(material, score)] = [losses, draws, wins]."""
    with open(name, "rb") as f:
        data = f.read()
    if len(data) < 16 or data[:8] != b"QUILLDAT" or struct.unpack_from("<II", data, 8) != (1, 32):
        return name, None, 0, 0
    counts = {}
    records = skipped = 0
    end = 16 + (len(data) - 16) // 32 * 32
    for offset in range(16, end, 32):
        occupied = int.from_bytes(data[offset:offset + 8], "little")
        score, result = struct.unpack_from("<hB", data, offset + 24)
        records += 1
        if abs(score) > SCORE_LIMIT or result > 2:
            skipped += 1
            continue
        # Unused nibbles are 0, the code of a pawn: take them off again.
        material = sum(data[offset + 8:offset + 24].translate(BYTE_VALUE)) - (32 - bin(occupied).count("1"))
        key = (min(max(material, MATERIAL_MIN), MATERIAL_MAX), score)
        cell = counts.get(key)
        if cell is None:
            cell = counts[key] = [0, 0, 0]
        cell[result] += 1
    return name, counts, records, skipped


def read_counts(paths, jobs):
    counts = {}
    files = records = skipped = 0
    names = list(record_files(paths))
    with multiprocessing.Pool(jobs) as pool:
        for name, file_counts, n, s in pool.imap_unordered(read_file, names):
            if file_counts is None:
                print(f"{name}: not a training data file, left out", file=sys.stderr)
                continue
            files += 1
            records += n
            skipped += s
            for key, cell in file_counts.items():
                total = counts.get(key)
                if total is None:
                    counts[key] = cell
                else:
                    for i in range(3):
                        total[i] += cell[i]
    return counts, files, records, skipped


def sigmoid(x):
    if x >= 0:
        return 1.0 / (1.0 + math.exp(-x))
    e = math.exp(x)
    return e / (1.0 + e)


def probabilities(score, a, b):
    win = sigmoid((score - a) / b)
    loss = sigmoid((-score - a) / b)
    return win, 1.0 - win - loss, loss


def cubic(c, x):
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]


EPS = 1e-12


class Data:
    """The positions grouped by material, each with its cells (score, losses, draws, wins)."""

    def __init__(self, counts):
        by_material = {}
        for (material, score), (l, d, w) in counts.items():
            by_material.setdefault(material, []).append((score, l, d, w))
        self.groups = [(m / MATERIAL_NORM, cells) for m, cells in sorted(by_material.items())]
        self.positions = sum(l + d + w for _, cells in self.groups for _, l, d, w in cells)

    def log_likelihood(self, theta):
        total = 0.0
        for t, cells in self.groups:
            a, b = cubic(theta[:4], t), cubic(theta[4:], t)
            if b <= 1.0 or a <= 0.0:
                return -math.inf
            for score, l, d, w in cells:
                pw, pd, pl = probabilities(score, a, b)
                if pd <= 0.0:
                    return -math.inf
                total += w * math.log(max(pw, EPS)) + d * math.log(pd) + l * math.log(max(pl, EPS))
        return total

    def gradient_and_information(self, theta):
        """The gradient of the log-likelihood and the expected (Fisher) information, in theta."""
        grad = [0.0] * 8
        info = [[0.0] * 8 for _ in range(8)]
        for t, cells in self.groups:
            a, b = cubic(theta[:4], t), cubic(theta[4:], t)
            ga = gb = 0.0          # d log L / da, / db of the group
            iaa = iab = ibb = 0.0  # its information in (a, b)
            for score, l, d, w in cells:
                n = l + d + w
                pw, pd, pl = probabilities(score, a, b)
                pw, pd, pl = max(pw, EPS), max(pd, EPS), max(pl, EPS)
                sw, sl = pw * (1 - pw), pl * (1 - pl)
                # Derivatives of the win and loss chances in a and b.
                dwa, dwb = -sw / b, -sw * (score - a) / (b * b)
                dla, dlb = -sl / b, -sl * (-score - a) / (b * b)
                dda, ddb = -dwa - dla, -dwb - dlb
                ga += w / pw * dwa + l / pl * dla + d / pd * dda
                gb += w / pw * dwb + l / pl * dlb + d / pd * ddb
                iaa += n * (dwa * dwa / pw + dla * dla / pl + dda * dda / pd)
                iab += n * (dwa * dwb / pw + dla * dlb / pl + dda * ddb / pd)
                ibb += n * (dwb * dwb / pw + dlb * dlb / pl + ddb * ddb / pd)
            powers = [1.0, t, t * t, t * t * t]
            for i in range(4):
                grad[i] += ga * powers[i]
                grad[4 + i] += gb * powers[i]
                for j in range(4):
                    p = powers[i] * powers[j]
                    info[i][j] += iaa * p
                    info[i][4 + j] += iab * p
                    info[4 + i][j] += iab * p
                    info[4 + i][4 + j] += ibb * p
        return grad, info


def solve(matrix, vector):
    """matrix x = vector by Gaussian elimination with partial pivoting."""
    n = len(vector)
    m = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(n):
            if r != col and m[r][col] != 0.0:
                factor = m[r][col] / m[col][col]
                for c in range(col, n + 1):
                    m[r][c] -= factor * m[col][c]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit(data, start, log=sys.stderr):
    theta = list(start)
    value = data.log_likelihood(theta)
    if value == -math.inf:
        sys.exit("the start gives some position no chance of a draw: give another --start")
    for iteration in range(1, 101):
        grad, info = data.gradient_and_information(theta)
        step = solve(info, grad)
        scale = 1.0
        while True:
            candidate = [x + scale * s for x, s in zip(theta, step)]
            candidate_value = data.log_likelihood(candidate)
            if candidate_value >= value or scale < 1e-6:
                break
            scale /= 2
        gain = candidate_value - value
        if gain < 0:
            break
        theta, value = candidate, candidate_value
        print(f"step {iteration}: log-likelihood per position {value / data.positions:.6f} "
              f"(gain {gain / data.positions:.2e}, step x{scale:g})", file=log, flush=True)
        if gain / data.positions < 1e-6:
            break
    return theta, value


def tables(counts, theta):
    """Lines comparing the model with the games, by score bucket and by material."""
    ca, cb = theta[:4], theta[4:]
    buckets, materials = {}, {}
    for (material, score), cell in counts.items():
        t = material / MATERIAL_NORM
        pw, pd, pl = probabilities(score, cubic(ca, t), cubic(cb, t))
        n = sum(cell)
        bucket = max(-8, min(8, int(math.floor((score + 25) / 50))))
        group = min(material // 10, 7)
        for key, store in ((bucket, buckets), (group, materials)):
            entry = store.setdefault(key, [0, 0.0, 0.0, 0.0, 0, 0, 0])
            entry[0] += n
            entry[1] += n * pw
            entry[2] += n * pd
            entry[3] += n * pl
            entry[4] += cell[2]
            entry[5] += cell[1]
            entry[6] += cell[0]

    def row(label, entry):
        n, pw, pd, pl, w, d, l = entry
        obs = [1000 * w / n, 1000 * d / n, 1000 * l / n]
        pred = [1000 * pw / n, 1000 * pd / n, 1000 * pl / n]
        text = (f"{label:>8} {n:10d}   {pred[0]:5.0f} /{obs[0]:5.0f}   {pred[1]:5.0f} /{obs[1]:5.0f}"
                f"   {pred[2]:5.0f} /{obs[2]:5.0f}")
        return text, max(abs(p - o) for p, o in zip(pred, obs))

    lines = ["By score bucket (centipawns, side to move), per mille, predicted by the model / observed:",
             "   score  positions    win pred/obs   draw pred/obs   loss pred/obs"]
    worst = 0.0
    for bucket in sorted(buckets):
        label = f"<= {bucket * 50 + 25 - 50}" if bucket == -8 else (f">= {bucket * 50 - 25}" if bucket == 8 else
                                                                   f"{bucket * 50:+d}")
        text, diff = row(label, buckets[bucket])
        lines.append(text)
        worst = max(worst, diff)
    lines.append(f"Largest difference between predicted and observed by score bucket: {worst:.0f} per mille.")
    lines.append("")
    lines.append("By material (the clamped count), per mille, predicted / observed:")
    lines.append("material  positions    win pred/obs   draw pred/obs   loss pred/obs")
    worst = 0.0
    for group in sorted(materials):
        label = f"{max(group * 10, MATERIAL_MIN)}-{group * 10 + 9}" if group < 7 else f"70-{MATERIAL_MAX}"
        text, diff = row(label, materials[group])
        lines.append(text)
        worst = max(worst, diff)
    lines.append(f"Largest difference between predicted and observed by material: {worst:.0f} per mille.")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", nargs="+", metavar="DATA_FILE_OR_FOLDER")
    parser.add_argument("--summary", help="also write the summary to this file")
    parser.add_argument("--title", default="", help="lines to put before the summary (the games' origin)")
    parser.add_argument("--start", type=lambda s: [float(x) for x in s.split(",")], default=DEFAULT_START)
    parser.add_argument("--jobs", type=int, default=3, help="files read at once")
    parser.add_argument("--check", metavar="A0,..,B3", type=lambda s: [float(x) for x in s.split(",")],
                        help="no fit: compare this model with the data")
    args = parser.parse_args()
    if len(args.start) != 8 or (args.check is not None and len(args.check) != 8):
        parser.error("a model is eight coefficients: a0..a3, b0..b3")
    counts, files, records, skipped = read_counts(args.data, args.jobs)
    if not counts:
        sys.exit("no positions")
    data = Data(counts)
    if args.check is not None:
        theta, value = args.check, data.log_likelihood(args.check)
    else:
        theta, value = fit(data, args.start)

    results = [0, 0, 0]
    for cell in counts.values():
        for i in range(3):
            results[i] += cell[i]
    lines = [args.title] if args.title else []
    lines.append(f"Data: {records} positions in {files} files, {skipped} left out (mate scores or |score| > "
                 f"{SCORE_LIMIT}), {data.positions} used: {results[2]} won, {results[1]} drawn, {results[0]} lost "
                 f"by the side to move.")
    lines.append("Model%s: a(t) = %.3f + %.3f t + %.3f t^2 + %.3f t^3, b(t) = %.3f + %.3f t + %.3f t^2 + %.3f t^3,"
                 " t = clamp(material, 4, 78) / 58." % (" (given)" if args.check else " (fitted jointly)", *theta))
    lines.append(f"Log-likelihood per position: {value / data.positions:.5f}.")
    t_full, t_end = 78 / MATERIAL_NORM, 18 / MATERIAL_NORM
    lines.append(f"a, b at the full board (78): {cubic(theta[:4], t_full):.1f}, {cubic(theta[4:], t_full):.1f};"
                 f" at 18: {cubic(theta[:4], t_end):.1f}, {cubic(theta[4:], t_end):.1f}.")
    lines.append("")
    lines += tables(counts, theta)
    text = "\n".join(lines) + "\n"
    print(text, end="")
    print("// C++ for the model's coefficients:")
    print("{{%.3f, %.3f, %.3f, %.3f}, {%.3f, %.3f, %.3f, %.3f}}" % tuple(theta))
    if args.summary:
        with open(args.summary, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
