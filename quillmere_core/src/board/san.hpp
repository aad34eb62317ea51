#pragma once

// Standard algebraic notation ("Nf3", "exd5", "O-O", "e8=Q+") of a move in a
// given position. Board::get_san is declared with the board and defined in
// san.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "move_gen/move_list.hpp"

namespace quillmere_core::board {

// What tells a moving piece from the others of its kind that could reach
// the same square: its from-file ("Nbd2"), its from-rank ("R1a3") or its
// whole from-square ("Qh1e4").
struct Disambiguator {
    struct File {
        std::uint8_t file;  // 0..7, shown as "a".."h"
        friend bool operator==(const File&, const File&) = default;
    };
    struct Rank {
        std::uint8_t rank;  // 0..7, shown as "1".."8"
        friend bool operator==(const Rank&, const Rank&) = default;
    };
    struct Square {
        board::Square square;
        friend bool operator==(const Square&, const Square&) = default;
    };

    std::variant<File, Rank, Square> value;

    constexpr Disambiguator(File f) : value(f) {}
    constexpr Disambiguator(Rank r) : value(r) {}
    constexpr Disambiguator(Square s) : value(s) {}

    friend bool operator==(const Disambiguator&, const Disambiguator&) = default;
};

// Any move but castling.
struct RegularSANRepr {
    PieceType piece_type;
    std::optional<Disambiguator> disambiguator;
    bool is_capture;  // en passant included
    Square to;
    std::optional<PieceType> promotion;

    friend bool operator==(const RegularSANRepr&, const RegularSANRepr&) = default;
};

// The move itself, without the check or mate suffix.
struct SANRepr {
    struct Castle {
        bool queenside;  // the king goes to the c-file
        friend bool operator==(const Castle&, const Castle&) = default;
    };

    std::variant<Castle, RegularSANRepr> value;

    constexpr SANRepr(Castle c) : value(c) {}
    constexpr SANRepr(RegularSANRepr r) : value(std::move(r)) {}

    [[nodiscard]] const Castle* castle() const { return std::get_if<Castle>(&value); }
    [[nodiscard]] const RegularSANRepr* regular() const { return std::get_if<RegularSANRepr>(&value); }

    friend bool operator==(const SANRepr&, const SANRepr&) = default;
};

struct SAN {
    SANRepr repr;
    // The move gives check and the opponent has a legal reply.
    bool check = false;
    // The move gives check and the opponent has no legal reply.
    bool checkmate = false;

    friend bool operator==(const SAN&, const SAN&) = default;
};

// The disambiguator of a non-castling move among the position's legal
// moves: a pawn capture always names its from-file; any other move names as
// little of its from-square as tells it from the other pieces of the same
// code that can reach the same square (file first, then rank, then both).
[[nodiscard]] std::optional<Disambiguator> get_san_disambiguator(Move move, const move_gen::MoveList& legal_moves);

// "b", "1", "h1".
[[nodiscard]] std::string to_string(const Disambiguator& disambiguator);
// Piece letter (none for a pawn), disambiguator, "x" for a capture, the
// destination and "=" with the upper-case promotion letter: "Nbd2", "exd5",
// "e8=Q".
[[nodiscard]] std::string to_string(const RegularSANRepr& repr);
// "O-O", "O-O-O" or the regular form.
[[nodiscard]] std::string to_string(const SANRepr& repr);
// The move, then "+" for check or "#" for mate.
[[nodiscard]] std::string to_string(const SAN& san);

}  // namespace quillmere_core::board
