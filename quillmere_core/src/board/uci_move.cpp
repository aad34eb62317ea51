/*
 * Reads and writes moves in the protocol's spelling. Parsing first cuts the text into characters,
 * then reads two squares and an optional promotion letter, stopping at the first error. Only the
 * spelling is checked, not whether a position allows the move.
 */
#include "board/uci_move.hpp"


#include "util/utf8.hpp"

namespace quillmere_core::board {

std::string to_string(const UCIMove& move) {
    std::string text = to_string(move.from) + to_string(move.to);
    if (move.promotion) {
        // PieceType starts at 1, so a queen, code 5, takes index 4, "q".
        text += "pnbrqk"[code_of(*move.promotion) - 1u];
    }
    return text;
}

std::string ParseUCIMoveError::text() const {
    switch (kind) {
        case Kind::WrongLength:
            return "Expected 4 or 5 characters";
        case Kind::InvalidSquare:
            return "Invalid square " + square_text;
        case Kind::InvalidPromoTarget:
            return "Invalid promo target";
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

util::Result<UCIMove, ParseUCIMoveError> parse_uci_move(std::string_view text) {
    // Split into characters, keeping each one's bytes.
    std::string_view characters[5];
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        util::decode_utf8(text, pos);
        // Tested before the store, so a sixth character is refused instead of being written past
        // the array.
        if (count == 5) {
            return ParseUCIMoveError{ParseUCIMoveError::Kind::WrongLength, {}, 0};
        }
        characters[count++] = text.substr(start, pos - start);
    }
    // Empty text ends up here too, with a count of 0.
    if (count != 4 && count != 5) {
        return ParseUCIMoveError{ParseUCIMoveError::Kind::WrongLength, {}, 0};
    }
    auto square_from = [&](std::size_t first) -> util::Result<Square, ParseUCIMoveError> {
        // Whole characters are joined, so the error can quote them unbroken. A pair with a
        // multi-byte character is longer than two bytes, and parse_square rejects it.
        std::string pair = std::string(characters[first]) + std::string(characters[first + 1]);
        const auto square = parse_square(pair);
        if (!square) {
            return ParseUCIMoveError{ParseUCIMoveError::Kind::InvalidSquare, pair, 0};
        }
        return *square;
    };
    const auto from = square_from(0);
    if (!from) {
        return from.error();
    }
    // The from-square is settled first, so if both squares are bad the error names that one.
    const auto to = square_from(2);
    if (!to) {
        return to.error();
    }
    std::optional<PieceType> promotion;
    if (count == 5) {
        std::size_t pos = 0;
        const char32_t c = util::decode_utf8(characters[4], pos);
        const char32_t folded = (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
        // Same order as PieceType, since the position plus one becomes the type: "q" folds to "Q"
        // at position 4, which gives Queen.
        static constexpr std::u32string_view LETTERS = U"PNBRQK";
        const auto position = LETTERS.find(folded);
        if (position == std::u32string_view::npos) {
            // Reports the character as typed, before case folding.
            return ParseUCIMoveError{ParseUCIMoveError::Kind::InvalidPromoTarget, {}, c};
        }
        promotion = static_cast<PieceType>(position + 1);
    }
    return UCIMove{*from, *to, promotion};
}

}  // namespace quillmere_core::board
