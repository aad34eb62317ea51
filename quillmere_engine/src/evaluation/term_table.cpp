/*
 * Breaks the evaluation into named terms for each colour and prints them as a table. One
 * EvalContext serves both sides: add_side fills an array per colour, term_table pairs the two
 * arrays into rows and counts the phase, and to_string lays out the rows, their sums and the
 * tapering arithmetic. A row counts as White minus Black, so Black's values have to be in Black's
 * own view before they are stored; White-view results pass through own_view for that.
 */
#include "evaluation/term_table.hpp"

#include <cstdio>

#include "evaluation/evaluation.hpp"
#include "evaluation/phase.hpp"
#include "evaluation/tables.hpp"
#include "evaluation/terms.hpp"

namespace quillmere_engine::evaluation {

namespace {

using quillmere_core::board::color_index;
using quillmere_core::board::index_of;
using quillmere_core::board::make_piece;

// The enumerators index the per-side arrays and TERM_NAMES alike, so both lists must keep the same
// order, and a new term also needs a larger TermTable::TERMS.
enum Term : std::size_t {
    MATERIAL,
    PIECE_SQUARE,
    FILES,
    MOBILITY,
    KING_ZONE_ATTACKS,
    KING_EXPOSURE,
    PASSED_PAWNS,
    PAWN_SHIELD,
    DOUBLED_PAWNS,
    PROTECTED_PAWNS,
    PHALANX_PAWNS,
    ISOLATED_PAWNS,
    KNIGHT_OUTPOSTS,
    BISHOP_OUTPOSTS,
};

// Too many names fail to compile, but too few leave the last rows with empty names.
constexpr std::array<std::string_view, TermTable::TERMS> TERM_NAMES{
    "Material",        "Piece squares",   "Files",          "Mobility",       "King zone attacks",
    "King exposure",   "Passed pawns",    "Pawn shield",    "Doubled pawns",  "Protected pawns",
    "Phalanx pawns",   "Isolated pawns",  "Knight outposts", "Bishop outposts",
};

constexpr std::array<PieceType, 6> PIECE_TYPES{PieceType::Pawn, PieceType::Knight, PieceType::Bishop,
                                               PieceType::Rook, PieceType::Queen,  PieceType::King};

// The terms read White-view values (Black's negated); a side's own view.
PackedScore own_view(Color c, PackedScore white_view) { return c == Color::White ? white_view : -white_view; }

// Every term of colour c, from c's point of view, into its entry of `terms`.
void add_side(const EvalContext& ctx, Color c, std::array<PackedScore, TermTable::TERMS>& terms) {
    const unsigned us = color_index(c);
    // White's squares have their rank flipped (e4, index 28, reads entry 36) while Black's are
    // used as they are, so one table serves both sides.
    const unsigned flip = c == Color::White ? 56 : 0;
    const auto& ps = ctx.pawn_structure;
    for (const PieceType t : PIECE_TYPES) {
        const std::size_t type = tables::type_index(t);
        for (const Square s : ctx.board.placement.of(c, t)) {
            terms[MATERIAL] += tables::MATERIAL[type];
            terms[PIECE_SQUARE] += tables::PIECE_SQUARE_TABLES[type][index_of(s) ^ flip];
            if (t == PieceType::Rook || t == PieceType::Queen || t == PieceType::King) {
                terms[FILES] += own_view(c, ctx.file_bonus(c, t, s));
            }
            // One attack set feeds both terms; pawns and kings add to neither.
            if (t != PieceType::Pawn && t != PieceType::King) {
                const Bitboard a = ctx.attacks(t, s);
                terms[MOBILITY] += own_view(c, ctx.mobility(c, t, a));
                terms[KING_ZONE_ATTACKS] += own_view(c, ctx.king_zone_attacks(c, t, a));
            }
        }
    }
    terms[KING_EXPOSURE] += own_view(c, ctx.king_exposure(c));
    // Read from the table directly, because ctx.passed_pawns() returns both colours already netted
    // into one value. The pawn counts and outposts below are redone per side for the same reason.
    for (const Square s : ps.passed_pawns[us]) {
        terms[PASSED_PAWNS] += tables::PASSED_PAWN_TABLE[index_of(s) ^ flip];
    }
    terms[PAWN_SHIELD] += own_view(c, ctx.pawn_shield(c));
    terms[DOUBLED_PAWNS] += own_view(c, ctx.doubled_pawns(c));
    const Bitboard pawns = ps.pawns[us];
    const auto count = [](Bitboard b) { return static_cast<std::int32_t>(b.count()); };
    terms[PROTECTED_PAWNS] += tables::PROTECTED_PAWN * count(pawns & ps.pawn_attacks[us]);
    // Counts pawns, not pairs: pawns on d4 and e4 add two phalanx values.
    terms[PHALANX_PAWNS] += tables::PHALANX_PAWN * count(pawns & (pawns.step_east() | pawns.step_west()));
    terms[ISOLATED_PAWNS] += tables::ISOLATED_PAWN * count(ps.isolated_pawns(c));
    terms[KNIGHT_OUTPOSTS] +=
        tables::KNIGHT_OUTPOST * count(ctx.board.placement.of(c, PieceType::Knight) & ps.outposts[us]);
    terms[BISHOP_OUTPOSTS] +=
        tables::BISHOP_OUTPOST * count(ctx.board.placement.of(c, PieceType::Bishop) & ps.outposts[us]);
}

// Two numbers of up to seven characters give 16 characters, the width the header and rule in
// to_string are drawn for. Even two 11-character values need only 25 bytes with the terminator, so
// the buffer holds them.
std::string cells(PackedScore p) {
    char text[32];
    std::snprintf(text, sizeof text, " %7d %7d", static_cast<int>(p.mg()), static_cast<int>(p.eg()));
    return text;
}

// The precision passes the name's length, since a string_view need not end in a null. Names over
// 18 characters would push the columns out of line, and snprintf cuts them at 23.
std::string line(std::string_view name, PackedScore white, PackedScore black, PackedScore total) {
    char label[24];
    std::snprintf(label, sizeof label, "%-18.*s", static_cast<int>(name.size()), name.data());
    return std::string(label) + " |" + cells(white) + " |" + cells(black) + " |" + cells(total) + "\n";
}

}  // namespace

// Adds the rows while still packed, so that tapered() divides and truncates once; tapering each
// row separately could lose a fraction every time.
PackedScore TermTable::total() const {
    PackedScore sum;
    for (const TermRow& row : rows) {
        sum += row.difference();
    }
    return sum;
}

// A total of (40, 10) at phase 18 gives (18 * 40 + 6 * 10) / 24 = 780 / 24 = 32, with the half
// dropped.
Score TermTable::tapered() const { return taper(total(), phase); }

TermTable term_table(const quillmere_core::board::Board& board) {
    const EvalContext ctx(board);
    std::array<PackedScore, TermTable::TERMS> white{};
    std::array<PackedScore, TermTable::TERMS> black{};
    add_side(ctx, Color::White, white);
    add_side(ctx, Color::Black, black);
    phase::Phase phase;
    for (const Color c : {Color::White, Color::Black}) {
        for (const PieceType t : PIECE_TYPES) {
            for ([[maybe_unused]] const Square s : board.placement.of(c, t)) {
                phase.apply_phase(make_piece(c, t));
            }
        }
    }
    TermTable table;
    for (std::size_t i = 0; i < TermTable::TERMS; ++i) {
        table.rows[i] = TermRow{TERM_NAMES[i], white[i], black[i]};
    }
    table.phase = phase.value;
    return table;
}

std::string to_string(const TermTable& table) {
    const std::string rule = "-------------------+-----------------+-----------------+-----------------\n";
    std::string text = "                   |      White      |      Black      | White - Black\n";
    text += "Term               |      mg      eg |      mg      eg |      mg      eg\n";
    text += rule;
    PackedScore white;
    PackedScore black;
    for (const TermRow& row : table.rows) {
        text += line(row.name, row.white, row.black, row.difference());
        white += row.white;
        black += row.black;
    }
    text += rule;
    // The last column equals the White sum minus the Black sum, because adding the row differences
    // gives the same result.
    text += line("Sum", white, black, table.total());
    const PackedScore total = table.total();
    // Promoted pieces can take the phase above 24; the signed casts make the endgame weight at
    // phase 26 print as -2 instead of wrapping to a huge unsigned number.
    text += "Phase " + std::to_string(table.phase) + " of " + std::to_string(phase::FULL_PHASE) + ": (" +
            std::to_string(table.phase) + " * " + std::to_string(total.mg()) + " + " +
            std::to_string(static_cast<std::int32_t>(phase::FULL_PHASE) - static_cast<std::int32_t>(table.phase)) +
            " * " + std::to_string(total.eg()) + ") / 24 = " + score::to_string(table.tapered()) +
            " (White's point of view)\n";
    return text;
}

}  // namespace quillmere_engine::evaluation
