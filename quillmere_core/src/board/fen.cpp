/*
 * Turns the six fields of a FEN text into a Board and writes a Board back in the same form.
 * Board::try_parse_fen splits the text at spaces and hands the fields in turn to their parsers;
 * the first failure comes back as a FenParseError and ends the work. The placement is read before
 * the castling field, because a right counts only if its king and rook are on the board. The
 * finished Board must still pass check_playable. On the way out, Board::fen joins the text of
 * push_placement and castling_text with the remaining fields.
 */
#include "board/fen.hpp"

#include <charconv>
#include <vector>

#include "move_gen/attacks.hpp"
#include "util/utf8.hpp"

namespace quillmere_core::board {

namespace {

using Kind = FenParseError::Kind;

FenParseError error(Kind kind) { return FenParseError{kind}; }

// Keeps empty parts, so there is one part more than there are separators: "a//b" gives "a", "" and
// "b", and an empty text gives one empty part. The count checks of the callers rely on this. The
// parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// Decimal digits with an optional leading "+", at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // std::from_chars takes no plus sign, so one is removed here. A second one, as in "++5", still
    // fails below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value above 4294967295 sets ec. The end test catches trailing characters: "12x" stops at
    // the x and is refused.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The rights among the given ones that the pieces back: the king on its
// starting square and the rook on its corner. A right without them would
// become usable once the pieces got there later.
Castling backed_rights(const Placement& squares, Castling rights) {
    struct Right {
        Castling right;
        Square king;
        Piece king_piece;
        Square rook;
        Piece rook_piece;
    };
    static constexpr Right RIGHTS[] = {
        {Castling::WHITE_KINGSIDE, Square::E1, Piece::WhiteKing, Square::H1, Piece::WhiteRook},
        {Castling::WHITE_QUEENSIDE, Square::E1, Piece::WhiteKing, Square::A1, Piece::WhiteRook},
        {Castling::BLACK_KINGSIDE, Square::E8, Piece::BlackKing, Square::H8, Piece::BlackRook},
        {Castling::BLACK_QUEENSIDE, Square::E8, Piece::BlackKing, Square::A8, Piece::BlackRook},
    };
    for (const Right& r : RIGHTS) {
        // Both pieces must be in place. With "KQ", the king on e1 and a rook on a1 but none on h1,
        // only the queenside right stays.
        if (squares[index_of(r.king)] != r.king_piece || squares[index_of(r.rook)] != r.rook_piece) {
            rights -= r.right;
        }
    }
    return rights;
}

// A position the move generator can work with: one king a side, and the
// side that just moved not left in check.
std::optional<FenParseError> check_playable(const Board& board) {
    // Must come before the check test at the end, which takes first() of the king's squares and so
    // needs exactly one king there.
    for (const Color c : {Color::White, Color::Black}) {
        const std::uint32_t kings = board.placement.of(c, PieceType::King).count();
        if (kings != 1) {
            FenParseError e = error(Kind::InvalidKingCount);
            e.actual = kings;
            e.color = c;
            return e;
        }
    }
    // No game has more than eight pawns a side, or more promoted pieces
    // than pawns that are gone. Beyond that, a position could also have more
    // legal moves than any move list holds.
    for (const Color c : {Color::White, Color::Black}) {
        const auto count = [&](PieceType t) { return static_cast<int>(board.placement.of(c, t).count()); };
        // A missing piece counts as 0, not as a negative number, so a lost rook cannot make up for
        // an extra queen.
        const auto extra = [&](PieceType t, int usual) { return count(t) > usual ? count(t) - usual : 0; };
        // Pieces beyond the usual number must have been pawns. Two queens beside eight pawns give
        // 1 > 0 and are refused; beside seven pawns, 1 > 1 is false and the side passes. This is a
        // lower bound, as a promoted piece that replaces a lost one does not show.
        const int promoted = extra(PieceType::Queen, 1) + extra(PieceType::Rook, 2) + extra(PieceType::Bishop, 2) +
                             extra(PieceType::Knight, 2);
        if (count(PieceType::Pawn) > 8 || promoted > 8 - count(PieceType::Pawn)) {
            FenParseError e = error(Kind::ImpossibleMaterial);
            e.color = c;
            return e;
        }
    }
    // If this side's king were attacked, the side to move could capture it.
    const Color waiting = opposite(board.to_move);
    const Bitboard attacked = move_gen::attacked_squares(board.placement, waiting, board.placement.occupied());
    if (attacked.contains(board.placement.of(waiting, PieceType::King).first())) {
        return error(Kind::OpponentInCheck);
    }
    return std::nullopt;
}

}  // namespace

// The rank is printed as its index 0..7, so White's back rank reads as rank 0.
std::string FenParseError::text() const {
    switch (kind) {
        case Kind::IncorrectFieldCount:
            return "Expected 6 fields in FEN but found " + std::to_string(actual);
        case Kind::UnknownPiece:
            return "Unknown piece `" + util::encode_utf8(piece) + "` encountered";
        case Kind::IncorrectRankCount:
            return "Expected 8 ranks in board string but found " + std::to_string(actual);
        case Kind::IncorrectFileCount:
            return "Expected 8 squares on rank " + std::to_string(rank) + " but found " + std::to_string(actual);
        case Kind::InvalidCurrentPlayer:
            return "Expected `w` or `b` as the current player";
        case Kind::InvalidCastling:
            return "Expected `-` or some combination of `KQkq` as the castling state";
        case Kind::InvalidChess960Castling:
            return "Expected `-` or some combination of `KQkq` and rook files (`A`..`H`, `a`..`h`) as the castling "
                   "state";
        case Kind::InvalidEnPassant:
            return "Expected `-` or a valid square in algebraic notation as the en passant state";
        case Kind::InvalidHalfMoveClock:
            return "Expected a non-negative integer for the half move clock";
        case Kind::InvalidMoveCount:
            return "Expected a positive integer for the move count";
        case Kind::InvalidKingCount:
            return std::string("Expected exactly one ") + (color == Color::White ? "white" : "black") +
                   " king but found " + std::to_string(actual);
        case Kind::ImpossibleMaterial:
            return std::string("No game can reach the ") + (color == Color::White ? "white" : "black") +
                   " material: more pawns or promoted pieces than eight pawns allow";
        case Kind::OpponentInCheck:
            return std::string("The side not to move is in check");
    }
    return {};
}

// Kinds that carry data print it in braces, the others are the bare name. A new kind needs a case
// here and in text(), or both return an empty string for it.
std::string FenParseError::debug_string() const {
    switch (kind) {
        case Kind::IncorrectFieldCount:
            return "IncorrectFieldCount { actual: " + std::to_string(actual) + " }";
        case Kind::UnknownPiece:
            return "UnknownPiece { piece: '" + util::encode_utf8(piece) + "' }";
        case Kind::IncorrectRankCount:
            return "IncorrectRankCount { actual: " + std::to_string(actual) + " }";
        case Kind::IncorrectFileCount:
            return "IncorrectFileCount { rank: " + std::to_string(rank) + ", actual: " + std::to_string(actual) +
                   " }";
        case Kind::InvalidCurrentPlayer: return "InvalidCurrentPlayer";
        case Kind::InvalidCastling: return "InvalidCastling";
        case Kind::InvalidChess960Castling: return "InvalidChess960Castling";
        case Kind::InvalidEnPassant: return "InvalidEnPassant";
        case Kind::InvalidHalfMoveClock: return "InvalidHalfMoveClock";
        case Kind::InvalidMoveCount: return "InvalidMoveCount";
        case Kind::InvalidKingCount:
            return std::string("InvalidKingCount { color: ") + (color == Color::White ? "White" : "Black") +
                   ", actual: " + std::to_string(actual) + " }";
        case Kind::ImpossibleMaterial:
            return std::string("ImpossibleMaterial { color: ") + (color == Color::White ? "White" : "Black") + " }";
        case Kind::OpponentInCheck: return "OpponentInCheck";
    }
    return {};
}

util::Result<Placement, FenParseError> parse_placement(std::string_view text) {
    const auto ranks = split(text, '/');
    if (ranks.size() != 8) {
        FenParseError e = error(Kind::IncorrectRankCount);
        e.actual = static_cast<std::uint32_t>(ranks.size());
        return e;
    }
    Placement squares{};
    for (std::size_t i = 0; i < 8; ++i) {
        // FEN lists the eighth rank first, so part 0 fills rank index 7, squares 56 to 63.
        const unsigned rank = 7 - static_cast<unsigned>(i);
        const std::string_view part = ranks[i];
        std::uint32_t file = 0;
        // A rank that has passed eight squares stays wrong, so stop there:
        // the count cannot grow far enough to wrap around.
        for (std::size_t pos = 0; pos < part.size() && file <= 8;) {
            // Decoding moves pos past the character, so the place of its first byte is kept for
            // parse_piece.
            const std::size_t start = pos;
            const char32_t c = util::decode_utf8(part, pos);
            if (c >= U'0' && c <= U'9') {
                // Digits add up, so "44" is the same as "8", and a 0 adds nothing. A 9 takes the
                // count past 8 and ends the loop.
                file += static_cast<std::uint32_t>(c - U'0');
                continue;
            }
            // Only a one-byte character can be a piece letter. A wider one goes straight to the
            // error, which carries the whole decoded character.
            const auto piece = c < 0x80 ? parse_piece(part.substr(start, 1)) : std::nullopt;
            if (!piece) {
                FenParseError e = error(Kind::UnknownPiece);
                e.piece = c;
                return e;
            }
            // A ninth piece is counted but not stored: on the eighth rank its index would be 64,
            // past the array, and on a lower one it would overwrite the a-file square of the rank
            // above.
            if (file < 8) {
                squares[rank * 8 + file] = *piece;
            }
            ++file;
        }
        if (file != 8) {
            FenParseError e = error(Kind::IncorrectFileCount);
            e.rank = rank;
            e.actual = file;
            return e;
        }
    }
    return squares;
}

util::Result<Color, FenParseError> parse_to_move(std::string_view text) {
    if (text == "w") return Color::White;
    if (text == "b") return Color::Black;
    return error(Kind::InvalidCurrentPlayer);
}

// Order and repeats do not matter, since each letter just sets its flag. A "-" among letters is
// refused. The pieces are not looked at here; backed_rights does that afterwards.
util::Result<Castling, FenParseError> parse_castling(std::string_view text) {
    Castling rights = Castling::NONE;
    if (text.empty() || text == "-") {
        return rights;
    }
    for (const char c : text) {
        switch (c) {
            case 'K': rights |= Castling::WHITE_KINGSIDE; break;
            case 'Q': rights |= Castling::WHITE_QUEENSIDE; break;
            case 'k': rights |= Castling::BLACK_KINGSIDE; break;
            case 'q': rights |= Castling::BLACK_QUEENSIDE; break;
            default: return error(Kind::InvalidCastling);
        }
    }
    return rights;
}

// Looks up the king and then the rook for each letter. A letter whose pieces are missing is
// skipped, while an unknown character fails the whole field. With the king on f1 (file 5) and
// rooks on b1 and h1, "K" finds file 7, and "B" finds file 1, which is below 5 and so gives the
// queenside right.
util::Result<Chess960Castling, FenParseError> parse_chess960_castling(std::string_view text,
                                                                      const Placement& squares) {
    Chess960Castling result{Castling::NONE, CastlingFiles::STANDARD};
    if (text.empty() || text == "-") {
        return result;
    }
    for (const char c : text) {
        const bool white = (c >= 'A' && c <= 'H') || c == 'K' || c == 'Q';
        const bool black = (c >= 'a' && c <= 'h') || c == 'k' || c == 'q';
        if (!white && !black) {
            return error(Kind::InvalidChess960Castling);
        }
        const Color color = white ? Color::White : Color::Black;
        const unsigned rank = white ? 0 : 7;
        const Piece king = make_piece(color, PieceType::King);
        const Piece rook = make_piece(color, PieceType::Rook);
        const auto on_rank = [&](unsigned file) { return squares[rank * 8 + file]; };
        // File 8 means not found, for the king here and the rook below.
        unsigned king_file = 8;
        for (unsigned file = 0; file < 8; ++file) {
            if (on_rank(file) == king) {
                king_file = file;
                break;
            }
        }
        if (king_file == 8) {
            continue;  // no king on the back rank: no right
        }
        unsigned rook_file = 8;
        const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
        if (upper == 'K') {
            // Going from the edge towards the king meets the outermost rook first. The loop ends
            // at king_file, so the unsigned counter cannot wrap below 0.
            for (unsigned file = 7; file > king_file; --file) {
                if (on_rank(file) == rook) {
                    rook_file = file;
                    break;
                }
            }
        } else if (upper == 'Q') {
            for (unsigned file = 0; file < king_file; ++file) {
                if (on_rank(file) == rook) {
                    rook_file = file;
                    break;
                }
            }
        } else {
            const unsigned file = static_cast<unsigned>(upper - 'A');
            if (file != king_file && on_rank(file) == rook) {
                rook_file = file;
            }
        }
        if (rook_file == 8) {
            continue;  // no rook for the right
        }
        const Castling right = castling_right(color, rook_file > king_file);
        result.rights |= right;
        result.files.rook[right_index(right)] = static_cast<std::uint8_t>(rook_file);
        result.files.king[color_index(color)] = static_cast<std::uint8_t>(king_file);
    }
    return result;
}

// Reads the name of a square and no more: its rank, and whether a pawn could capture there, are
// not tested here.
util::Result<std::optional<Square>, FenParseError> parse_en_passant(std::string_view text) {
    if (text == "-") {
        return std::optional<Square>();
    }
    const auto square = parse_square(text);
    if (!square) {
        return error(Kind::InvalidEnPassant);
    }
    return std::optional<Square>(*square);
}

util::Result<Board, FenParseError> Board::try_parse_fen(std::string_view text, bool chess960) {
    const auto fields = split(text, ' ');
    // Two spaces in a row, or one at the end, add an empty field, so an otherwise complete text is
    // then refused with a count of 7.
    if (fields.size() != 6) {
        FenParseError e = error(Kind::IncorrectFieldCount);
        e.actual = static_cast<std::uint32_t>(fields.size());
        return e;
    }
    const auto squares = parse_placement(fields[0]);
    if (!squares) return squares.error();
    const auto side = parse_to_move(fields[1]);
    if (!side) return side.error();
    Chess960Castling castling_state{Castling::NONE, CastlingFiles::STANDARD};
    if (chess960) {
        // This parser drops unbacked rights itself. Its result must not go through backed_rights,
        // which knows only kings on the e-file and rooks in the corners.
        const auto parsed = parse_chess960_castling(fields[2], *squares);
        if (!parsed) return parsed.error();
        castling_state = *parsed;
    } else {
        const auto rights = parse_castling(fields[2]);
        if (!rights) return rights.error();
        castling_state.rights = backed_rights(*squares, *rights);
    }
    const auto en_passant = parse_en_passant(fields[3]);
    if (!en_passant) return en_passant.error();
    const auto halfmove_clock = parse_u32(fields[4]);
    if (!halfmove_clock) return error(Kind::InvalidHalfMoveClock);
    const auto fullmove_number = parse_u32(fields[5]);
    if (!fullmove_number) return error(Kind::InvalidMoveCount);

    // The playability test works on a whole Board, so one is built first and handed out only if it
    // passes.
    Board board = from_squares(*squares, *side, castling_state.rights, *en_passant, *halfmove_clock,
                               *fullmove_number, castling_state.files);
    if (const auto problem = check_playable(board)) {
        return *problem;
    }
    return board;
}

// Counts empty squares and writes the number before the next piece or at the end of the rank. With
// a lone white pawn on e4, the fourth rank becomes "4P3".
void push_placement(const Board& board, std::string& text) {
    for (int rank = 7; rank >= 0; --rank) {
        unsigned empty = 0;
        for (unsigned file = 0; file < 8; ++file) {
            const Piece p = board.get_piece(make_square(file, static_cast<unsigned>(rank)));
            if (p == Piece::None) {
                ++empty;
                continue;
            }
            if (empty != 0) {
                text += static_cast<char>('0' + empty);
                empty = 0;
            }
            text += piece_char(p);
        }
        if (empty != 0) {
            text += static_cast<char>('0' + empty);
        }
        if (rank != 0) {
            text += '/';
        }
    }
}

// Writes "K" or "Q" only for the outermost rook on its side, because parse_chess960_castling reads
// them that way. A rook with another of its colour further out gets its file letter instead, so
// that the same rook is found again.
std::string Board::castling_text() const {
    if (castling.is_empty()) {
        return "-";
    }
    std::string text;
    for (const Castling right : {Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE, Castling::BLACK_KINGSIDE,
                                 Castling::BLACK_QUEENSIDE}) {
        if (!castling.contains(right)) {
            continue;
        }
        const bool white = right.intersects(Castling::WHITE);
        const bool kingside = right.intersects(Castling::KINGSIDE);
        const Square rook = castling_files_.rook_square(right);
        const unsigned file = file_of(rook);
        // The squares between the rook and the edge of the board.
        const Bitboard rank = Bitboard::rank(rank_of(rook));
        // For a kingside rook on g1 (index 6), 2 << 6 is 128, less 1 is 127, and the inverse keeps
        // bits 7 and up, of which the rank leaves h1. Starting from 2 avoids a shift by 64 on h8:
        // the shifted bit drops out, 0 - 1 sets all bits and the inverse is empty. For a queenside
        // rook on b1 (index 1), 2 - 1 leaves bit 0, a1.
        const Bitboard beyond(kingside ? ~((std::uint64_t{2} << index_of(rook)) - 1)
                                       : (std::uint64_t{1} << index_of(rook)) - 1);
        const Color color = white ? Color::White : Color::Black;
        const bool outermost = (placement.of(color, PieceType::Rook) & rank & beyond).is_empty();
        const char letter = outermost ? (kingside ? 'K' : 'Q') : static_cast<char>('A' + file);
        text += white ? letter : static_cast<char>(letter - 'A' + 'a');
    }
    return text;
}

// Single spaces matter here, as try_parse_fen would count an extra one as another field.
std::string Board::fen() const {
    std::string text;
    push_placement(*this, text);
    text += to_move == Color::White ? " w " : " b ";
    text += castling_text();
    text += ' ';
    text += en_passant ? board::to_string(*en_passant) : "-";
    text += ' ';
    text += std::to_string(halfmove_clock);
    text += ' ';
    text += std::to_string(fullmove_number);
    return text;
}

}  // namespace quillmere_core::board
