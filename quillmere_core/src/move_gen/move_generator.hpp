#pragma once

#include <cstdint>
#include <optional>

#include "board/bitboard.hpp"
#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "move_gen/lookups.hpp"
#include "move_gen/move_list.hpp"
#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

using board::Castling;
using board::Color;
using board::Move;
using board::Piece;

// What the generator reports besides the moves.
struct MoveGenResult {
    // Enemy pieces attacking our king: 0 when not in check, 2 in double check.
    std::uint32_t checkers;
    // Whether an en passant capture was appended.
    bool en_passant_generated;

    friend bool operator==(const MoveGenResult&, const MoveGenResult&) = default;
};

// Lists the strictly legal moves of a position without making any of them:
// check evasions, pins, en passant and castling safety all come from masks
// computed once per call. Moves are appended to the caller's list in a fixed
// order (king moves, pinned pieces, pawns, knights, bishops, rooks, queens,
// castling), which the search's node counts depend on.
class MoveGenerator {
public:
    MoveGenerator(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant,
                  Castling castling, MoveGenFlags flags, MoveList& move_list);

    MoveGenResult legal_moves();

private:
    template <Color Us>
    MoveGenResult generate();
    template <Color Us>
    void castling_moves(Square king, Bitboard danger);
    template <Color Us>
    void gen_moves_for_pinned_slider(Square from, Piece piece, Bitboard capture_targets, Bitboard quiet_targets);
    template <Color Us>
    void pseudo_legal_pawn_pushes(Bitboard targets, Bitboard pawns);
    template <Color Us>
    void pseudo_legal_pawn_captures(Bitboard targets, Bitboard pawns);
    template <Color Us>
    void pseudo_legal_en_passants(Bitboard capture_targets, Bitboard quiet_targets, Bitboard pawns, Square king);

    // Makes sure `count` more moves fit; a full list stops the program. Each
    // batch of moves is checked once, so that the loops writing them have
    // no exit and keep the write position in a register. Most positions
    // cannot produce more moves than the list has room for (see
    // legal_moves), and then nothing needs checking.
    void reserve(std::uint32_t count) {
        if (!roomy && static_cast<std::size_t>(limit - cursor) < count) [[unlikely]] {
            util::fatal("move list overflow");
        }
    }
    // Appends one move into room made by reserve().
    void append(std::uint32_t raw) { *cursor++ = Move(raw); }
    // Quiet moves to each square of `quiet`, then captures on each of `captures`.
    template <Color Us>
    void append_piece_moves(Piece piece, Square from, Bitboard quiet, Bitboard captures);
    template <Color Us>
    void append_promotions(std::uint32_t base);
    // The enemy piece on a square, pawn first and king last; 0 when there is
    // none, which consistent placements never produce (callers check once
    // per batch with check_captured).
    [[nodiscard]] std::uint32_t captured_code(Color them, Square to) const {
        for (unsigned type = 1; type <= 6; ++type) {
            const unsigned code = board::code_of(them) | type;
            if (placement.boards[code].contains(to)) {
                return code;
            }
        }
        return 0;
    }
    static void check_captured(bool found) {
        if (!found) [[unlikely]] {
            util::fatal("no piece found on a capture square");
        }
    }

    Bitboard empty_squares;
    Bitboard occupied;
    const Lookups& lookups;
    const board::BoardRepr& placement;
    MoveList& move_list;
    // Moves are written through a cursor and the list's length is set once
    // at the end, so the hot loops keep the write position in a register.
    Move* cursor;
    Move* const limit;
    // Whether every move the position can have fits into the list.
    bool roomy = false;
    Castling castling;
    MoveGenFlags flags;
    Color to_move;
    std::optional<Square> en_passant;
    bool en_passant_generated = false;
};

}  // namespace quillmere_core::move_gen
