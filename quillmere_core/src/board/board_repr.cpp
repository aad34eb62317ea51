/*
 * Builds a piece placement from a list of squares, answers lookups on it, and converts it to and
 * from a text picture. The picture reader fills a square array and hands it to from_squares(),
 * which sets the piece boards, colour boards and hash together. Those three must always describe
 * the same pieces, because later moves update them by exclusive-or without checking.
 */
#include "board/board_repr.hpp"

#include "util/utf8.hpp"

namespace quillmere_core::board {

BoardRepr BoardRepr::from_squares(std::span<const Piece> squares) {
    BoardRepr placement;
    const std::size_t count = squares.size() < 64 ? squares.size() : 64;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece p = squares[i];
        // Piece::None has code 0, which is also White's occupancy board, so without this skip
        // empty squares would be marked as White's.
        if (p == Piece::None) {
            continue;
        }
        const Square s = square_at(static_cast<unsigned>(i));
        placement.boards[code_of(p)] |= Bitboard(s);
        placement.boards[code_of(color_of(p))] |= Bitboard(s);
        placement.hash ^= ZobristHash::piece(p, s);
    }
    return placement;
}

Piece BoardRepr::piece_at(Square s) const {
    const Piece white = piece_with_color_at(Color::White, s);
    return white != Piece::None ? white : piece_with_color_at(Color::Black, s);
}

std::pair<std::uint32_t, std::uint32_t> BoardRepr::piece_count(PieceType t) const {
    return {of(Color::White, t).count(), of(Color::Black, t).count()};
}

std::array<std::pair<Piece, Bitboard>, 12> BoardRepr::piece_boards() const {
    std::array<std::pair<Piece, Bitboard>, 12> result;
    std::size_t i = 0;
    for (const Color c : {Color::White, Color::Black}) {
        for (unsigned type = 1; type <= 6; ++type) {
            const Piece p = make_piece(c, static_cast<PieceType>(type));
            result[i++] = {p, (*this)[p]};
        }
    }
    return result;
}

std::vector<std::pair<Piece, Square>> BoardRepr::pieces() const {
    std::vector<std::pair<Piece, Square>> result;
    for (const auto& [piece, board] : piece_boards()) {
        for (const Square s : board) {
            result.emplace_back(piece, s);
        }
    }
    return result;
}

std::string to_string(const BoardRepr& placement) {
    static constexpr std::string_view SEPARATOR = "+---+---+---+---+---+---+---+---+\n";
    std::string text;
    // The rank is signed so that the loop can end: an unsigned value would never drop below 0.
    for (int rank = 7; rank >= 0; --rank) {
        text += SEPARATOR;
        for (unsigned file = 0; file < 8; ++file) {
            const Piece p = placement.piece_at(make_square(file, static_cast<unsigned>(rank)));
            text += '|';
            if (p == Piece::None) {
                // a1 has file 0 and rank 0, an even sum, and is dark.
                const bool dark = (file + static_cast<unsigned>(rank)) % 2 == 0;
                text += dark ? " . " : " \u00A0 ";
            } else {
                text += color_of(p) == Color::White ? ' ' : '*';
                text += piece_char(p);
                text += ' ';
            }
        }
        text += "| ";
        text += static_cast<char>('1' + rank);
        text += '\n';
    }
    text += SEPARATOR;
    text += "  a   b   c   d   e   f   g   h";
    return text;
}

BoardRepr parse_board_repr(std::string_view text) {
    // Starts with every square empty, so a text that ends early leaves the remaining squares
    // empty.
    std::array<Piece, 64> squares{};
    unsigned cursor = 0;  // 0 = a8, 7 = h8, 8 = a7, ..., 63 = h1
    // Stopping at 64 also keeps the file line under a full picture from being read, where "b"
    // would count as a black bishop.
    for (std::size_t pos = 0; pos < text.size() && cursor < 64;) {
        const std::size_t start = pos;
        const char32_t c = util::decode_utf8(text, pos);
        // Turns picture order into square order: cursor 0 gives 56 (a8), and cursor 63 gives 7
        // (h1).
        const unsigned square = (7 - cursor / 8) * 8 + cursor % 8;
        if (c == U'.' || c == U'\u00A0') {
            ++cursor;
        } else if (c < 0x80) {
            // Below 0x80 a character is a single byte, so this one-byte slice holds all of it.
            // Separators, rank digits and plain spaces give no piece and leave the cursor where it
            // is.
            const auto piece = parse_piece(text.substr(start, 1));
            if (piece) {
                squares[square] = *piece;
                ++cursor;
            }
        }
    }
    return BoardRepr::from_squares(squares);
}

}  // namespace quillmere_core::board
