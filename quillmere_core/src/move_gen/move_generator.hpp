#pragma once

#include <cstdint>
#include <optional>

#include "board/bitboard.hpp"
#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "move_gen/castling_paths.hpp"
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

// Where the generator's moves go: appended to a caller's list...
class MoveListOutput {
public:
    static constexpr bool COUNTS_ONLY = false;

    explicit MoveListOutput(MoveList& list)
        : list_(list), cursor_(list.data() + list.size()), limit_(list.data() + MoveList::capacity()) {}

    // `most` bounds the moves to come; when they surely fit, no batch needs
    // a capacity check.
    void prepare(std::uint32_t most) { roomy_ = most <= static_cast<std::size_t>(limit_ - cursor_); }
    // Makes sure `count` more moves fit; a full list stops the program. Each
    // batch of moves is checked once, so that the loops writing them have
    // no exit and keep the write position in a register.
    void reserve(std::uint32_t count) {
        if (!roomy_ && static_cast<std::size_t>(limit_ - cursor_) < count) [[unlikely]] {
            util::fatal("move list overflow");
        }
    }
    // Appends one move into room made by reserve().
    void append(std::uint32_t raw) { *cursor_++ = Move(raw); }
    // Moves are written through the cursor; the list learns its length once.
    void finish() { list_.set_size(static_cast<std::uint32_t>(cursor_ - list_.data())); }

private:
    MoveList& list_;
    Move* cursor_;
    Move* const limit_;
    bool roomy_ = false;
};

// ... or only counted, for callers that need the number alone (perft's last
// ply): the same moves, none of them written.
class MoveCountOutput {
public:
    static constexpr bool COUNTS_ONLY = true;

    void reserve(std::uint32_t) {}
    void append(std::uint32_t) { ++count_; }
    void add(std::uint32_t count) { count_ += count; }
    void finish() {}
    [[nodiscard]] std::uint32_t count() const { return count_; }

private:
    std::uint32_t count_ = 0;
};

// Lists the strictly legal moves of a position without making any of them:
// check evasions, pins, en passant and castling safety all come from masks
// computed once per call. Moves are produced in a fixed order (king moves,
// pinned pieces, pawns, knights, bishops, rooks, queens, castling), which the
// search's node counts depend on. Castling follows the rules of Chess960,
// of which standard castling is the case of the king on the e-file and the
// rooks in the corners: the paths say where the king and the rooks start.
template <typename Output>
class BasicMoveGenerator {
public:
    BasicMoveGenerator(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant,
                       Castling castling, MoveGenFlags flags, Output output, const CastlingPaths& paths);

    MoveGenResult legal_moves();

    [[nodiscard]] const Output& output() const { return out; }

private:
    template <Color Us>
    MoveGenResult generate();
    template <Color Us>
    void castling_moves(Square king, Bitboard danger);
    // The castling moves the rights allow along the given paths.
    template <Color Us>
    void castle_along(const CastlingPaths& paths, Castling rights, Square king, Bitboard danger);
    template <Color Us>
    void gen_moves_for_pinned_slider(Square from, Piece piece, Bitboard capture_targets, Bitboard quiet_targets);
    template <Color Us>
    void pseudo_legal_pawn_pushes(Bitboard targets, Bitboard pawns);
    template <Color Us>
    void pseudo_legal_pawn_captures(Bitboard targets, Bitboard pawns);
    template <Color Us>
    void pseudo_legal_en_passants(Bitboard capture_targets, Bitboard quiet_targets, Bitboard pawns, Square king);

    // Quiet moves to each square of `quiet`, then captures on each of `captures`.
    template <Color Us>
    void append_piece_moves(Piece piece, Square from, Bitboard quiet, Bitboard captures);
    // The four promotions of one pawn move, queen first.
    template <Color Us>
    void append_promotions(unsigned from, unsigned to, unsigned captured);
    // The enemy piece on a square, pawn first and king last; 0 when there is
    // none, which consistent placements never produce (callers check once
    // per batch with check_captured).
    [[nodiscard]] std::uint32_t captured_code(Color them, Square to) const {
        return board::code_of(placement.piece_with_color_at(them, to));
    }
    static void check_captured(bool found) {
        if (!found) [[unlikely]] {
            util::fatal("no piece found on a capture square");
        }
    }

    Bitboard empty_squares;
    Bitboard occupied;
    const board::BoardRepr& placement;
    Output out;
    Castling castling;
    const CastlingPaths& castling_paths;
    MoveGenFlags flags;
    Color to_move;
    std::optional<Square> en_passant;
    bool en_passant_generated = false;
};

extern template class BasicMoveGenerator<MoveListOutput>;
extern template class BasicMoveGenerator<MoveCountOutput>;

// The generator that appends the moves to the caller's list (never clearing
// it).
class MoveGenerator : public BasicMoveGenerator<MoveListOutput> {
public:
    MoveGenerator(const board::BoardRepr& pieces, Color side, std::optional<Square> ep_square, Castling rights,
                  MoveGenFlags kinds, MoveList& move_list, const CastlingPaths& paths = CastlingPaths::STANDARD)
        : BasicMoveGenerator(pieces, side, ep_square, rights, kinds, MoveListOutput(move_list), paths) {}
};

// Counts the legal moves of a position: exactly the moves MoveGenerator
// lists, without writing them.
class MoveCounter : public BasicMoveGenerator<MoveCountOutput> {
public:
    MoveCounter(const board::BoardRepr& pieces, Color side, std::optional<Square> ep_square, Castling rights,
                MoveGenFlags kinds, const CastlingPaths& paths = CastlingPaths::STANDARD)
        : BasicMoveGenerator(pieces, side, ep_square, rights, kinds, MoveCountOutput(), paths) {}

    [[nodiscard]] std::uint32_t count() const { return output().count(); }
};

}  // namespace quillmere_core::move_gen
