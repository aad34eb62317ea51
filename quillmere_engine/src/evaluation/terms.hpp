#pragma once

// The positional terms of the static evaluation. Every term is a
// PackedScore from White's point of view: White's contribution added,
// Black's subtracted, ready to be added to the White-view total.

#include <array>
#include <cstdint>

#include "board/bitboard.hpp"
#include "board/board.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "evaluation/packed_score.hpp"
#include "evaluation/pawn_structure.hpp"
#include "evaluation/tables.hpp"
#include "move_gen/lookups.hpp"

#ifdef QUILLMERE_CHECKS
#include "util/fatal.hpp"
#endif

namespace quillmere_engine::evaluation {

using pawn_structure::PawnStructure;
using quillmere_core::board::Bitboard;
using quillmere_core::board::Board;
using quillmere_core::board::Color;
using quillmere_core::board::PieceType;
using quillmere_core::board::Square;
using quillmere_core::move_gen::bishop_attacks;
using quillmere_core::move_gen::king_attacks;
using quillmere_core::move_gen::knight_attacks;
using quillmere_core::move_gen::queen_attacks;
using quillmere_core::move_gen::rook_attacks;

namespace terms {

// Kings on these squares get the pawn-shield term: White a1, b1, c1, e1,
// g1, h1, a2, b2, g2, h2 and the Black mirrors.
inline constexpr std::array<Bitboard, 2> SHIELD_KING_SQUARES{Bitboard(0xC3D7), Bitboard(0xD7C3000000000000)};
// The shield rows by colour and side (0 = queenside, 1 = kingside): the row
// next to the back rank, and the one further.
inline constexpr std::array<std::array<Bitboard, 2>, 2> SHIELD_NEAR_ROW{{
    {Bitboard(0x700), Bitboard(0xE000)},
    {Bitboard(0x0007000000000000), Bitboard(0x00E0000000000000)},
}};
inline constexpr std::array<std::array<Bitboard, 2>, 2> SHIELD_FAR_ROW{{
    {Bitboard(0x70000), Bitboard(0xE00000)},
    {Bitboard(0x0000070000000000), Bitboard(0x0000E00000000000)},
}};

// x for White, -x for Black.
[[nodiscard]] constexpr PackedScore for_color(Color c, PackedScore x) { return c == Color::White ? x : -x; }

// table[index]; an index beyond the table stops the program when internal
// checks are on (the attack geometry keeps every count in range).
template <std::size_t N>
[[nodiscard]] constexpr PackedScore count_entry(const std::array<PackedScore, N>& table, std::uint32_t index) {
#ifdef QUILLMERE_CHECKS
    if (index >= N) [[unlikely]] {
        quillmere_core::util::fatal("evaluation table index out of range");
    }
#endif
    return table[index];
}

}  // namespace terms

// The per-call context the terms read (EvalContext::new is the
// constructor). Its fields are in a fixed order: board, occupied,
// pawn_structure, the two king zones, the two king squares.
struct EvalContext {
    const Board& board;
    // All pieces of both colours.
    Bitboard occupied;
    PawnStructure pawn_structure;
    // The king's neighbourhood extended by one rank towards the enemy.
    Bitboard white_king_zone;
    Bitboard black_king_zone;
    Square white_king;
    Square black_king;

    // Looks both kings up with Board::get_king, which stops the program
    // unless each colour has exactly one.
    explicit EvalContext(const Board& board);
    // The same with the board's pawn structure already at hand.
    EvalContext(const Board& board, const PawnStructure& pawns);

    [[nodiscard]] Square king(Color c) const { return c == Color::White ? white_king : black_king; }
    // The zone of the other colour's king: the one c's pieces attack.
    [[nodiscard]] Bitboard enemy_king_zone(Color c) const {
        return c == Color::White ? black_king_zone : white_king_zone;
    }
    // Squares not occupied by c and not attacked by the other colour's pawns.
    [[nodiscard]] Bitboard mobility_area(Color c) const {
        const unsigned them = quillmere_core::board::color_index(quillmere_core::board::opposite(c));
        return ~(board.placement[c] | pawn_structure.pawn_attacks[them]);
    }

    // The attack set of a knight, bishop, rook or queen on s under `occupied`.
    [[nodiscard]] Bitboard attacks(PieceType t, Square s) const {
        switch (t) {
            case PieceType::Knight: return knight_attacks(s);
            case PieceType::Bishop: return bishop_attacks(s, occupied);
            case PieceType::Rook: return rook_attacks(s, occupied);
            default: return queen_attacks(s, occupied);
        }
    }

    // Files: a rook, queen or king of c on s whose file holds no pawn of c
    // earns the open-file bonus if the file holds no pawn at all, the
    // semi-open one otherwise.
    [[nodiscard]] PackedScore file_bonus(Color c, PieceType t, Square s) const {
        const unsigned us = quillmere_core::board::color_index(c);
        if (!pawn_structure.semi_open_files[us].contains(s)) return {};
        const bool open = pawn_structure.semi_open_files[us ^ 1].contains(s);
        const tables::FileBonus& bonus = open ? tables::OPEN_FILE_BONUS : tables::SEMI_OPEN_FILE_BONUS;
        switch (t) {
            case PieceType::Rook: return terms::for_color(c, bonus.rook);
            case PieceType::Queen: return terms::for_color(c, bonus.queen);
            default: return terms::for_color(c, bonus.king);
        }
    }

    // Mobility of a knight, bishop, rook or queen of c with attack set a:
    // the table entry for the number of squares of a in c's mobility area.
    [[nodiscard]] PackedScore mobility(Color c, PieceType t, Bitboard a) const {
        const std::uint32_t m = (a & mobility_area(c)).count();
        switch (t) {
            case PieceType::Knight: return terms::for_color(c, terms::count_entry(tables::KNIGHT_MOBILITY, m));
            case PieceType::Bishop: return terms::for_color(c, terms::count_entry(tables::BISHOP_MOBILITY, m));
            case PieceType::Rook: return terms::for_color(c, terms::count_entry(tables::ROOK_MOBILITY, m));
            default: return terms::for_color(c, terms::count_entry(tables::QUEEN_MOBILITY, m));
        }
    }

    // King-zone attacks of a knight, bishop, rook or queen of c with attack
    // set a: the weight times the number of squares of a in the enemy king
    // zone, occupied or not.
    [[nodiscard]] PackedScore king_zone_attacks(Color c, PieceType t, Bitboard a) const {
        const auto z = static_cast<std::int32_t>((a & enemy_king_zone(c)).count());
        switch (t) {
            case PieceType::Knight: return terms::for_color(c, tables::KING_ZONE_ATTACK.knight * z);
            case PieceType::Bishop: return terms::for_color(c, tables::KING_ZONE_ATTACK.bishop * z);
            case PieceType::Rook: return terms::for_color(c, tables::KING_ZONE_ATTACK.rook * z);
            default: return terms::for_color(c, tables::KING_ZONE_ATTACK.queen * z);
        }
    }

    // Every term tied to one piece of c of type t on s: files (rook, queen,
    // king), mobility and king-zone attacks (knight, bishop, rook, queen).
    // Nothing for a pawn.
    [[nodiscard]] PackedScore piece_terms(Color c, PieceType t, Square s) const {
        PackedScore total;
        if (t == PieceType::Rook || t == PieceType::Queen || t == PieceType::King) {
            total += file_bonus(c, t, s);
        }
        if (t != PieceType::Pawn && t != PieceType::King) {
            const Bitboard a = attacks(t, s);
            total += mobility(c, t, a);
            total += king_zone_attacks(c, t, a);
        }
        return total;
    }

    // King exposure: the entry for the number of squares a queen on c's king
    // square would attack under `occupied`, c's own pieces excluded.
    [[nodiscard]] PackedScore king_exposure(Color c) const {
        const Square k = king(c);
        const Bitboard v = queen_attacks(k, occupied) - board.placement[c];
        return terms::for_color(c, terms::count_entry(tables::KING_VIRTUAL_MOBILITY, v.count()));
    }

    // Pawn shield of c's king, only when it stands on one of the shield
    // squares: own pawns on the near row times PAWN_SHIELD_NEAR plus own pawns
    // on the far row times PAWN_SHIELD_FAR, on the king's side of the board.
    [[nodiscard]] PackedScore pawn_shield(Color c) const;

    // DOUBLED_PAWN times the number of c's pawns beyond the first on each
    // file; negated for Black.
    [[nodiscard]] PackedScore doubled_pawns(Color c) const;

    // Terms over both colours (White minus Black).
    [[nodiscard]] PackedScore passed_pawns() const;
    [[nodiscard]] PackedScore protected_pawns() const;
    [[nodiscard]] PackedScore phalanx_pawns() const;
    [[nodiscard]] PackedScore isolated_pawns() const;
    [[nodiscard]] PackedScore knight_outposts() const;
    [[nodiscard]] PackedScore bishop_outposts() const;

    // Every term not tied to the piece loop: king exposure, passed pawns,
    // pawn shields, doubled, protected, phalanx and isolated pawns, knight
    // and bishop outposts, for both colours.
    [[nodiscard]] PackedScore position_terms() const;
    // The same without the terms of the pawns alone (pawn_terms): king
    // exposure, pawn shields and outposts.
    [[nodiscard]] PackedScore piece_position_terms() const;
};

// The terms of the pawns alone, both colours: passed, doubled, protected,
// phalanx and isolated pawns.
[[nodiscard]] PackedScore pawn_terms(const PawnStructure& pawns);

}  // namespace quillmere_engine::evaluation
