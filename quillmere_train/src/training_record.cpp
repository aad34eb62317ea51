/*
 * Packs a chess position with its score and result into a 32-byte record, unpacks it again, and
 * reports what rules a record breaks. of() walks the occupied squares upwards from a1 and numbers
 * them, so the n-th code belongs to the n-th set bit; board() and fault() repeat that walk and
 * depend on the same order. encode() and decode() just move the fields to and from bytes, so a
 * decoded record should pass fault() before board() is called on it.
 */
#include "training_record.hpp"

#include <algorithm>
#include <bit>

namespace quillmere_train {

using quillmere_core::board::Castling;
using quillmere_core::board::CastlingFiles;
using quillmere_core::board::Color;
using quillmere_core::board::Piece;
using quillmere_core::board::PieceType;
using quillmere_core::board::Square;

namespace {

constexpr std::array<Castling, 4> SINGLE_RIGHTS{Castling::WHITE_KINGSIDE, Castling::WHITE_QUEENSIDE,
                                                Castling::BLACK_KINGSIDE, Castling::BLACK_QUEENSIDE};

// PieceType counts from 1, hence the -1 here and the +1 in piece_of_code(). A Black knight gives 6
// * 1 + 1 = 7. The result stays within 0..11; of() sets 12 and 13 itself.
constexpr unsigned code_of_piece(Piece p) {
    const unsigned colour = quillmere_core::board::color_index(quillmere_core::board::color_of(p));
    const unsigned type = quillmere_core::board::code_of(quillmere_core::board::type_of(p)) - 1;
    return 6 * colour + type;
}

// Codes 12 and 13 come out as plain rooks, so the castling right they carry is lost here and
// board() has to collect it separately.
constexpr Piece piece_of_code(unsigned code) {
    const Color colour = colour_of_code(code) == 0 ? Color::White : Color::Black;
    return quillmere_core::board::make_piece(colour, static_cast<PieceType>(type_of_code(code) + 1));
}

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void put_u16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t get_u16(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | in[1] << 8); }

}  // namespace

TrainingRecord TrainingRecord::of(const Board& board, std::int32_t score, Outcome result) {
    TrainingRecord r;
    r.occupied = board.placement.occupied().bits;
    // The rooks whose castling right is still held.
    std::uint64_t castling_rooks = 0;
    // Rights are turned into squares first, so that the walk below can tell a castling rook by its
    // bit. In Chess960 the rook's file varies, hence the lookup through castling_files().
    for (const Castling right : SINGLE_RIGHTS) {
        if (board.castling.contains(right)) {
            castling_rooks |= std::uint64_t{1} << quillmere_core::board::index_of(board.castling_files().rook_square(right));
        }
    }
    unsigned n = 0;
    // Clearing the lowest set bit each time gives the squares in rising order, while n counts
    // those already done. set_code() ORs into its half byte, which works because r starts with
    // zeroed codes and each n is written once. There is room for 32 pieces.
    for (std::uint64_t rest = r.occupied; rest != 0; rest &= rest - 1, ++n) {
        const auto s = static_cast<unsigned>(std::countr_zero(rest));
        const Piece piece = board.placement.piece_at(quillmere_core::board::square_at(s));
        unsigned code = code_of_piece(piece);
        // With White's queenside right held, a rook on a1 is stored as 12 instead of 3.
        if ((castling_rooks >> s & 1) != 0 && quillmere_core::board::type_of(piece) == PieceType::Rook) {
            code = WHITE_CASTLING_ROOK + colour_of_code(code);
        }
        r.set_code(n, code);
    }
    // The limits are symmetric and leave out -32768, so a stored score can be negated within 16
    // bits. A score of 40000 becomes 32767.
    r.score = static_cast<std::int16_t>(std::clamp(score, -32767, 32767));
    r.result = static_cast<std::uint8_t>(result);
    r.flags = board.to_move == Color::Black ? 1 : 0;
    r.en_passant = board.en_passant ? quillmere_core::board::index_of(*board.en_passant) : NO_EN_PASSANT;
    // Capped before the cast, which would otherwise wrap: a clock of 256 would be stored as 0.
    r.halfmove_clock = static_cast<std::uint8_t>(std::min<std::uint32_t>(board.halfmove_clock, 255));
    r.fullmove_number = static_cast<std::uint16_t>(std::min<std::uint32_t>(board.fullmove_number, 65535));
    return r;
}

Board TrainingRecord::board() const {
    std::array<Piece, 64> squares{};
    CastlingFiles files = CastlingFiles::STANDARD;
    Castling rights = Castling::NONE;
    std::array<int, 2> king_file{-1, -1};
    std::array<std::uint64_t, 2> castling_rooks{};
    unsigned n = 0;
    for (std::uint64_t rest = occupied; rest != 0; rest &= rest - 1, ++n) {
        const auto s = static_cast<unsigned>(std::countr_zero(rest));
        const unsigned c = code(n);
        squares[s] = piece_of_code(c);
        if (type_of_code(c) == 5) {
            king_file[colour_of_code(c)] = static_cast<int>(s % 8);
        }
        if (c >= WHITE_CASTLING_ROOK) {
            castling_rooks[colour_of_code(c)] |= std::uint64_t{1} << s;
        }
    }
    // The side of each rook is settled after the walk over all squares, because a rook on a1 is
    // met before its king on e1. With the king on file 4, a rook on file 7 is kingside and one on
    // file 0 queenside.
    for (unsigned colour = 0; colour < 2; ++colour) {
        for (std::uint64_t rest = castling_rooks[colour]; rest != 0; rest &= rest - 1) {
            const auto file = static_cast<std::uint8_t>(std::countr_zero(rest) % 8);
            const bool kingside = file > king_file[colour];
            const Castling right = quillmere_core::board::castling_right(colour == 0 ? Color::White : Color::Black,
                                                                         kingside);
            rights |= right;
            // Files are replaced just for a right that is held; the others stay at the standard
            // ones.
            files.king[colour] = static_cast<std::uint8_t>(king_file[colour]);
            files.rook[quillmere_core::board::right_index(right)] = file;
        }
    }
    const std::optional<Square> ep =
        en_passant == NO_EN_PASSANT ? std::nullopt : std::optional(quillmere_core::board::square_at(en_passant));
    return Board::from_squares(squares, black_to_move() ? Color::Black : Color::White, rights, ep, halfmove_clock,
                               fullmove_number, files);
}

std::array<std::uint8_t, TrainingRecord::SIZE> TrainingRecord::encode() const {
    std::array<std::uint8_t, SIZE> out{};
    for (unsigned i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(occupied >> (8 * i));
    }
    std::copy(codes.begin(), codes.end(), out.begin() + 8);
    // The cast keeps the bit pattern, so -2 is stored as FE FF and decode() casts it back to -2.
    put_u16(&out[24], static_cast<std::uint16_t>(score));
    out[26] = result;
    out[27] = flags;
    out[28] = en_passant;
    out[29] = halfmove_clock;
    put_u16(&out[30], fullmove_number);
    return out;
}

// Reads 32 bytes from the pointer, which the caller must provide, and takes the values as they
// come.
TrainingRecord TrainingRecord::decode(const std::uint8_t* in) {
    TrainingRecord r;
    for (unsigned i = 0; i < 8; ++i) {
        r.occupied |= std::uint64_t{in[i]} << (8 * i);
    }
    std::copy(in + 8, in + 24, r.codes.begin());
    r.score = static_cast<std::int16_t>(get_u16(in + 24));
    r.result = in[26];
    r.flags = in[27];
    r.en_passant = in[28];
    r.halfmove_clock = in[29];
    r.fullmove_number = get_u16(in + 30);
    return r;
}

// Returns the first rule broken. The order of the checks matters, since later ones rely on what
// earlier ones have established.
std::optional<std::string> TrainingRecord::fault() const {
    const unsigned count = piece_count();
    // Has to come before any call of code(): n = 32 would read past the 16 bytes of codes.
    if (count > 32) {
        return "more than 32 pieces";
    }
    // Unused halves must be zero so that the same position has the same bytes and compares equal.
    for (unsigned n = count; n < 32; ++n) {
        if (code(n) != 0) {
            return "a piece code beyond the last piece";
        }
    }
    if (result > 2) {
        return "a result other than 0, 1 or 2";
    }
    if ((flags & ~1u) != 0) {
        return "unknown flag bits";
    }
    if (fullmove_number == 0) {
        return "fullmove number 0";
    }
    std::array<unsigned, 2> kings{};
    std::array<int, 2> king_square{-1, -1};
    std::array<std::uint64_t, 2> castling_rooks{};
    std::uint64_t pawns[2] = {0, 0};
    unsigned n = 0;
    for (std::uint64_t rest = occupied; rest != 0; rest &= rest - 1, ++n) {
        const auto s = static_cast<unsigned>(std::countr_zero(rest));
        const unsigned c = code(n);
        // 14 and 15 fit in four bits, but colour_of_code() would give 2 or 3 for them, past the
        // end of the two-element arrays below.
        if (c > BLACK_CASTLING_ROOK) {
            return "a piece code above 13";
        }
        const unsigned colour = colour_of_code(c);
        const unsigned type = type_of_code(c);
        if (type == 0) {
            if (s < 8 || s >= 56) {
                return "a pawn on the first or last rank";
            }
            pawns[colour] |= std::uint64_t{1} << s;
        }
        if (type == 5) {
            ++kings[colour];
            king_square[colour] = static_cast<int>(s);
        }
        if (c >= WHITE_CASTLING_ROOK) {
            castling_rooks[colour] |= std::uint64_t{1} << s;
        }
    }
    // From here on both king squares are real ones, so the casts to unsigned below do not meet the
    // initial -1.
    if (kings[0] != 1 || kings[1] != 1) {
        return "not one king of each colour";
    }
    for (unsigned colour = 0; colour < 2; ++colour) {
        const unsigned back_rank = colour == 0 ? 0 : 7;
        if (castling_rooks[colour] == 0) {
            continue;
        }
        if (static_cast<unsigned>(king_square[colour]) / 8 != back_rank) {
            return "a castling right without its king on the back rank";
        }
        unsigned kingside = 0;
        unsigned queenside = 0;
        for (std::uint64_t rest = castling_rooks[colour]; rest != 0; rest &= rest - 1) {
            const auto s = static_cast<unsigned>(std::countr_zero(rest));
            if (s / 8 != back_rank) {
                return "a castling rook off the back rank";
            }
            (s % 8 > static_cast<unsigned>(king_square[colour]) % 8 ? kingside : queenside) += 1;
        }
        // board() keeps one rook file per right, so a second rook on the same side would overwrite
        // the first.
        if (kingside > 1 || queenside > 1) {
            return "two castling rooks on one side of the king";
        }
    }
    if (en_passant != NO_EN_PASSANT) {
        // The square a pawn of the side that just moved passed over, empty,
        // with that pawn in front of it and its start square empty.
        const bool black = black_to_move();
        // After e2-e4 Black is to move and the square is e3 = 20, with the pawn on 28 and its
        // start on 12. After e7-e5 the three are 44, 36 and 52.
        const unsigned rank = black ? 2 : 5;
        const unsigned s = en_passant;
        const unsigned pawn_square = black ? s + 8 : s - 8;
        const unsigned start_square = black ? s - 8 : s + 8;
        // The range and rank tests must stay in front: for a square such as 3 with Black to move,
        // s - 8 wraps around, and they end the evaluation before it is used as a shift count.
        if (s >= 64 || s / 8 != rank || (occupied >> s & 1) != 0 || (occupied >> start_square & 1) != 0 ||
            (pawns[black ? 0 : 1] >> pawn_square & 1) == 0) {
            return "an en passant square no pawn passed over";
        }
    }
    return std::nullopt;
}

}  // namespace quillmere_train
