#!/usr/bin/env python3
"""Checks the compiled evaluation weights against the design document.

Usage: tools/check_eval_tables.py DESIGN_DOCUMENT

The design document is markdown. Its two evaluation sections are found by their headings
("Evaluation driver and tapering" and "Evaluation terms"); every weight is
read from them mechanically: the phase-weight and material tables, the six
piece-square tables, the table of named weights, the count-indexed lists and
the passed-pawn table.

The program side is read by compiling and running a tiny C++ program that
prints every constant of quillmere_engine/src/evaluation/tables.hpp and
phase.hpp. Both sides become maps from a key (for example
"PIECE_SQUARE_TABLES.Knight[57]" or "SEMI_OPEN_FILE_BONUS.rook") to the
numbers, and the maps must agree exactly: no key missing on either side and
no differing value. Exit status 0 on a full match, 1 otherwise.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PIECE_TYPES = ["Pawn", "Knight", "Bishop", "Rook", "Queen", "King"]
FILES = "abcdefgh"
PAIR = re.compile(r"\((-?\d+),\s*(-?\d+)\)")

# ---------------------------------------------------------------- document


def doc_section(lines, title):
    """The lines of the level-1 section whose heading contains `title`."""
    start = next((i for i, l in enumerate(lines) if l.startswith("# ") and title in l), None)
    if start is None:
        sys.exit(f"no section headed '{title}' in the design document")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def markdown_table(lines, start):
    """The cells of the markdown table beginning at or after line `start`:
    the header row, then the body rows (the separator row is dropped)."""
    i = start
    while i < len(lines) and not lines[i].lstrip().startswith("|"):
        i += 1
    rows = []
    while i < len(lines) and lines[i].lstrip().startswith("|"):
        cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
        if not all(re.fullmatch(r":?-+:?", c) for c in cells):
            rows.append(cells)
        i += 1
    if not rows:
        sys.exit(f"no table after line {start} of a section")
    return rows[0], rows[1:]


def find_table_with_header(lines, header):
    for i, l in enumerate(lines):
        if l.lstrip().startswith("|"):
            cells = [c.strip() for c in l.strip().strip("|").split("|")]
            if cells == header:
                return markdown_table(lines, i)
    sys.exit(f"no table with header {header}")


def one_pair(text, where):
    pairs = PAIR.findall(text)
    if len(pairs) != 1:
        sys.exit(f"expected one (mg, eg) pair in '{text}' ({where})")
    return tuple(int(x) for x in pairs[0])


def square_table(header, body, name, out):
    """A rank-by-file table: ranks 8..1, files a..h, cells "mg, eg".
    Entry index = (7 - rank) * 8 + file, rank and file counted from 0."""
    if header != ["Rank"] + list(FILES):
        sys.exit(f"{name}: unexpected header {header}")
    seen_ranks = []
    for row in body:
        rank = int(row[0])
        seen_ranks.append(rank)
        if len(row) != 9:
            sys.exit(f"{name}: rank {rank} has {len(row) - 1} cells")
        for file, cell in enumerate(row[1:]):
            numbers = re.fullmatch(r"\s*(-?\d+)\s*,\s*(-?\d+)\s*", cell)
            if not numbers:
                sys.exit(f"{name}: cannot read cell '{cell}'")
            index = (7 - (rank - 1)) * 8 + file
            out[f"{name}[{index}]"] = (int(numbers.group(1)), int(numbers.group(2)))
    if sorted(seen_ranks) != list(range(1, 9)):
        sys.exit(f"{name}: ranks {seen_ranks}")


def read_document(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    driver = doc_section(lines, "Evaluation driver and tapering")
    terms = doc_section(lines, "Evaluation terms")
    expected = {}

    # Phase weights and material, one row per piece type.
    _, body = find_table_with_header(driver, ["Piece type", "Phase weight"])
    for kind, weight in body:
        expected[f"PHASE_WEIGHT.{kind}"] = (int(weight),)
    material_line = next(i for i, l in enumerate(driver) if "`MATERIAL`" in l)
    header, body = markdown_table(driver, material_line)
    if header != ["Piece type", "Value"]:
        sys.exit(f"material: unexpected header {header}")
    for kind, value in body:
        expected[f"MATERIAL.{kind}"] = one_pair(value, "material")

    # Piece-square tables: each under a line "<Piece type>:".
    for kind in PIECE_TYPES:
        label = next((i for i, l in enumerate(driver) if l.strip() == f"{kind}:"), None)
        if label is None:
            sys.exit(f"no piece-square table labelled '{kind}:'")
        header, body = markdown_table(driver, label + 1)
        square_table(header, body, f"PIECE_SQUARE_TABLES.{kind}", expected)

    # Named weights: "(mg, eg)" or "kind (mg, eg), kind (mg, eg), ...".
    _, body = find_table_with_header(terms, ["Name", "Value", "Used by"])
    for row in body:
        name = row[0].strip("`")
        value = row[1]
        kinds = re.findall(r"([a-z]+)\s*\((-?\d+),\s*(-?\d+)\)", value)
        if kinds:
            for kind, mg, eg in kinds:
                expected[f"{name}.{kind}"] = (int(mg), int(eg))
        else:
            expected[name] = one_pair(value, name)

    # Count-indexed lists: "- `NAME` (N entries, 0..M): (mg, eg) (mg, eg) ...".
    lists = 0
    for l in terms:
        m = re.match(r"-\s*`(\w+)`\s*\((\d+) entries[^)]*\):\s*(.*)", l)
        if m:
            name, count, rest = m.group(1), int(m.group(2)), m.group(3)
            pairs = PAIR.findall(rest)
            if len(pairs) != count:
                sys.exit(f"{name}: {len(pairs)} pairs listed, {count} announced")
            for i, (mg, eg) in enumerate(pairs):
                expected[f"{name}[{i}]"] = (int(mg), int(eg))
            lists += 1
    if lists == 0:
        sys.exit("no count-indexed lists found")

    # The passed-pawn table.
    label = next((i for i, l in enumerate(terms) if l.startswith("`PASSED_PAWN_TABLE`")), None)
    if label is None:
        sys.exit("no PASSED_PAWN_TABLE paragraph")
    header, body = markdown_table(terms, label + 1)
    square_table(header, body, "PASSED_PAWN_TABLE", expected)
    return expected


# ----------------------------------------------------------------- program

PRINTER = r"""
#include <cstdio>
#include <string>

#include "evaluation/phase.hpp"
#include "evaluation/tables.hpp"

using namespace quillmere_engine::evaluation;

static void pair(const std::string& key, PackedScore p) { std::printf("%s %d %d\n", key.c_str(), p.mg(), p.eg()); }

template <typename Table>
static void list(const char* name, const Table& table) {
    for (std::size_t i = 0; i < table.size(); ++i) pair(std::string(name) + "[" + std::to_string(i) + "]", table[i]);
}

int main() {
    const char* types[] = {"Pawn", "Knight", "Bishop", "Rook", "Queen", "King"};
    for (unsigned t = 0; t < 6; ++t) {
        std::printf("PHASE_WEIGHT.%s %u\n", types[t], phase::PHASE_WEIGHTS[t + 1]);
        pair(std::string("MATERIAL.") + types[t], tables::MATERIAL[t]);
        list((std::string("PIECE_SQUARE_TABLES.") + types[t]).c_str(), tables::PIECE_SQUARE_TABLES[t]);
    }
    if (tables::MATERIAL.size() != 6 || tables::PIECE_SQUARE_TABLES.size() != 6) std::printf("SIZE_MISMATCH 0\n");
    if (phase::PHASE_WEIGHTS[0] != 0) std::printf("PHASE_WEIGHT.none %u\n", phase::PHASE_WEIGHTS[0]);
    pair("SEMI_OPEN_FILE_BONUS.rook", tables::SEMI_OPEN_FILE_BONUS.rook);
    pair("SEMI_OPEN_FILE_BONUS.queen", tables::SEMI_OPEN_FILE_BONUS.queen);
    pair("SEMI_OPEN_FILE_BONUS.king", tables::SEMI_OPEN_FILE_BONUS.king);
    pair("OPEN_FILE_BONUS.rook", tables::OPEN_FILE_BONUS.rook);
    pair("OPEN_FILE_BONUS.queen", tables::OPEN_FILE_BONUS.queen);
    pair("OPEN_FILE_BONUS.king", tables::OPEN_FILE_BONUS.king);
    pair("KING_ZONE_ATTACK.knight", tables::KING_ZONE_ATTACK.knight);
    pair("KING_ZONE_ATTACK.bishop", tables::KING_ZONE_ATTACK.bishop);
    pair("KING_ZONE_ATTACK.rook", tables::KING_ZONE_ATTACK.rook);
    pair("KING_ZONE_ATTACK.queen", tables::KING_ZONE_ATTACK.queen);
    pair("PAWN_SHIELD_NEAR", tables::PAWN_SHIELD_NEAR);
    pair("PAWN_SHIELD_FAR", tables::PAWN_SHIELD_FAR);
    pair("DOUBLED_PAWN", tables::DOUBLED_PAWN);
    pair("PROTECTED_PAWN", tables::PROTECTED_PAWN);
    pair("PHALANX_PAWN", tables::PHALANX_PAWN);
    pair("ISOLATED_PAWN", tables::ISOLATED_PAWN);
    pair("KNIGHT_OUTPOST", tables::KNIGHT_OUTPOST);
    pair("BISHOP_OUTPOST", tables::BISHOP_OUTPOST);
    list("KNIGHT_MOBILITY", tables::KNIGHT_MOBILITY);
    list("BISHOP_MOBILITY", tables::BISHOP_MOBILITY);
    list("ROOK_MOBILITY", tables::ROOK_MOBILITY);
    list("QUEEN_MOBILITY", tables::QUEEN_MOBILITY);
    list("KING_VIRTUAL_MOBILITY", tables::KING_VIRTUAL_MOBILITY);
    list("PASSED_PAWN_TABLE", tables::PASSED_PAWN_TABLE);
}
"""


def read_program():
    compiler = os.environ.get("CXX") or shutil.which("g++") or shutil.which("c++")
    if not compiler:
        sys.exit("no C++ compiler found (set CXX)")
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "print_tables.cpp")
        binary = os.path.join(tmp, "print_tables")
        with open(source, "w") as f:
            f.write(PRINTER)
        subprocess.run(
            [compiler, "-std=c++20", "-O0",
             "-I", os.path.join(REPO_ROOT, "quillmere_engine", "src"),
             "-I", os.path.join(REPO_ROOT, "quillmere_core", "src"),
             source, "-o", binary],
            check=True)
        output = subprocess.run([binary], check=True, capture_output=True, text=True).stdout
    actual = {}
    for line in output.splitlines():
        key, *numbers = line.split()
        if key in actual:
            sys.exit(f"program printed {key} twice")
        actual[key] = tuple(int(n) for n in numbers)
    return actual


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tools/check_eval_tables.py DESIGN_DOCUMENT")
    path = sys.argv[1]
    expected = read_document(path)
    actual = read_program()
    problems = []
    for key in sorted(expected.keys() - actual.keys()):
        problems.append(f"missing in the program: {key} = {expected[key]}")
    for key in sorted(actual.keys() - expected.keys()):
        problems.append(f"not in the document: {key} = {actual[key]}")
    for key in sorted(expected.keys() & actual.keys()):
        if expected[key] != actual[key]:
            problems.append(f"differs: {key}: document {expected[key]}, program {actual[key]}")
    numbers = sum(len(v) for v in expected.values())
    if problems:
        print("\n".join(problems))
        print(f"MISMATCH: {len(problems)} problem(s) among {len(expected)} entries")
        return 1
    print(f"full match: {len(expected)} entries ({numbers} numbers) agree with {os.path.normpath(path)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
