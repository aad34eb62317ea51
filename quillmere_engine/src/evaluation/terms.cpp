/*
 * Computes positional terms of one board as White-view packed scores. The EvalContext constructor
 * gathers the occupancy, pawn structure, king squares and king zones first, and the term methods
 * then read them. Terms of the pawns alone are free functions taking just a PawnStructure, so the
 * context's methods and pawn_terms share one implementation. piece_position_terms covers king and
 * outpost terms without those, and position_terms adds the two halves, so a term must belong to
 * only one of them.
 */
#include "evaluation/terms.hpp"

namespace quillmere_engine::evaluation {

namespace {

using quillmere_core::board::color_index;
using quillmere_core::board::index_of;

constexpr unsigned WHITE = 0;
constexpr unsigned BLACK = 1;

// King zones: the king's neighbourhood plus that neighbourhood shifted one
// rank towards the enemy.
Bitboard white_zone(Square king) {
    const Bitboard k = king_attacks(king);
    // A king on g1 gives f1, h1, f2, g2 and h2, and the shift adds f3, g3 and h3.
    return k | k.step_north();
}
Bitboard black_zone(Square king) {
    const Bitboard k = king_attacks(king);
    return k | k.step_south();
}

// count(White set) - count(Black set), as a multiplier.
std::int32_t count_difference(Bitboard white, Bitboard black) {
    return static_cast<std::int32_t>(white.count()) - static_cast<std::int32_t>(black.count());
}

}  // namespace

EvalContext::EvalContext(const Board& evaluated) : EvalContext(evaluated, PawnStructure(evaluated)) {}

// The structure must come from this board's own pawns; nothing here checks that, and a mismatch
// would give wrong pawn, shield and outpost terms.
EvalContext::EvalContext(const Board& evaluated, const PawnStructure& pawns)
    : board(evaluated),
      occupied(evaluated.placement.occupied()),
      pawn_structure(pawns),
      white_king(evaluated.get_king(Color::White)),
      black_king(evaluated.get_king(Color::Black)) {
    // Set in the body because the zones need the king squares, which are initialised by then
    // whatever the order of the members.
    white_king_zone = white_zone(white_king);
    black_king_zone = black_zone(black_king);
}

PackedScore EvalContext::pawn_shield(Color c) const {
    const unsigned us = color_index(c);
    const Square k = king(c);
    // A king off the listed squares scores zero, whatever pawns stand near it.
    if (!terms::SHIELD_KING_SQUARES[us].contains(k)) return {};
    // Bit 2 of the index is set on files e to h: g1 (6) gives side 1, b1 (1) gives side 0.
    const unsigned side = (index_of(k) >> 2) & 1;
    const Bitboard pawns = pawn_structure.pawns[us];
    const auto near = static_cast<std::int32_t>((pawns & terms::SHIELD_NEAR_ROW[us][side]).count());
    const auto far = static_cast<std::int32_t>((pawns & terms::SHIELD_FAR_ROW[us][side]).count());
    return terms::for_color(c, tables::PAWN_SHIELD_NEAR * near + tables::PAWN_SHIELD_FAR * far);
}

namespace {

// The terms of the pawns alone, read from the structure.
PackedScore doubled_pawns_of(const PawnStructure& pawn_structure, Color c) {
    const unsigned us = color_index(c);
    // The sum over the files of max(count - 1, 0) is the number of pawns
    // minus the number of files holding at least one.
    const std::uint32_t pawnless_files = pawn_structure.semi_open_files[us].count() / 8;
    // Semi-open files are stored as whole files of eight squares, hence the division by 8. Pawns
    // on a2, a3, a4 and c2 leave six files empty, so two files hold pawns and 4 - 2 = 2 count as
    // doubled. Without pawns this is 8 - 8 = 0. The pawn count is never below the file count, so
    // the unsigned subtraction cannot wrap.
    const std::uint32_t pawn_files = 8 - pawnless_files;
    const auto doubled = static_cast<std::int32_t>(pawn_structure.pawns[us].count() - pawn_files);
    return terms::for_color(c, tables::DOUBLED_PAWN * doubled);
}

PackedScore passed_pawns_of(const PawnStructure& pawn_structure) {
    PackedScore total;
    for (const Square s : pawn_structure.passed_pawns[WHITE]) {
        total += tables::PASSED_PAWN_TABLE[index_of(s) ^ 56];
    }
    // The table holds values from the pawn's own side, so Black's are subtracted and need no rank
    // flip.
    for (const Square s : pawn_structure.passed_pawns[BLACK]) {
        total -= tables::PASSED_PAWN_TABLE[index_of(s)];
    }
    return total;
}

PackedScore protected_pawns_of(const PawnStructure& pawn_structure) {
    const auto& ps = pawn_structure;
    return tables::PROTECTED_PAWN *
           count_difference(ps.pawns[WHITE] & ps.pawn_attacks[WHITE], ps.pawns[BLACK] & ps.pawn_attacks[BLACK]);
}

PackedScore phalanx_pawns_of(const PawnStructure& pawn_structure) {
    const Bitboard w = pawn_structure.pawns[WHITE];
    const Bitboard b = pawn_structure.pawns[BLACK];
    // Each pawn with an own pawn directly beside it counts once, so three in a row count three.
    return tables::PHALANX_PAWN *
           count_difference(w & (w.step_east() | w.step_west()), b & (b.step_east() | b.step_west()));
}

PackedScore isolated_pawns_of(const PawnStructure& pawn_structure) {
    return tables::ISOLATED_PAWN *
           count_difference(pawn_structure.isolated_pawns(Color::White), pawn_structure.isolated_pawns(Color::Black));
}

}  // namespace

PackedScore EvalContext::doubled_pawns(Color c) const { return doubled_pawns_of(pawn_structure, c); }
PackedScore EvalContext::passed_pawns() const { return passed_pawns_of(pawn_structure); }
PackedScore EvalContext::protected_pawns() const { return protected_pawns_of(pawn_structure); }
PackedScore EvalContext::phalanx_pawns() const { return phalanx_pawns_of(pawn_structure); }
PackedScore EvalContext::isolated_pawns() const { return isolated_pawns_of(pawn_structure); }

// PawnEntry::of caches this sum under the two pawn sets, so a term belongs here only if it depends
// on nothing else; one that read kings or pieces would go stale in the cache. The doubled-pawn
// calls already carry their colour's sign, which is why both are added.
PackedScore pawn_terms(const PawnStructure& pawns) {
    PackedScore total;
    total += passed_pawns_of(pawns);
    total += doubled_pawns_of(pawns, Color::White);
    total += doubled_pawns_of(pawns, Color::Black);
    total += protected_pawns_of(pawns);
    total += phalanx_pawns_of(pawns);
    total += isolated_pawns_of(pawns);
    return total;
}

// The outpost squares depend on pawns alone, but which knights stand on them does not, so this
// stays out of pawn_terms.
PackedScore EvalContext::knight_outposts() const {
    const Bitboard w = board.placement.of(Color::White, PieceType::Knight) & pawn_structure.outposts[WHITE];
    const Bitboard b = board.placement.of(Color::Black, PieceType::Knight) & pawn_structure.outposts[BLACK];
    return tables::KNIGHT_OUTPOST * count_difference(w, b);
}

PackedScore EvalContext::bishop_outposts() const {
    const Bitboard w = board.placement.of(Color::White, PieceType::Bishop) & pawn_structure.outposts[WHITE];
    const Bitboard b = board.placement.of(Color::Black, PieceType::Bishop) & pawn_structure.outposts[BLACK];
    return tables::BISHOP_OUTPOST * count_difference(w, b);
}

PackedScore EvalContext::position_terms() const { return piece_position_terms() + pawn_terms(pawn_structure); }

// File bonuses, mobility and king zone attacks are not in this sum: they are computed piece by
// piece, and a caller must add them itself.
PackedScore EvalContext::piece_position_terms() const {
    PackedScore total;
    total += king_exposure(Color::White);
    total += king_exposure(Color::Black);
    total += pawn_shield(Color::White);
    total += pawn_shield(Color::Black);
    total += knight_outposts();
    total += bishop_outposts();
    return total;
}

}  // namespace quillmere_engine::evaluation
