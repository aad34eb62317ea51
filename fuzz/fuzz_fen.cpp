// libFuzzer target: the FEN reader, and making and taking back the moves of
// every position it accepts.
//
// For every text the reader accepts, read as a standard FEN and as a
// Chess960 one:
// - the board is consistent: one king a side, each colour board the union
//   of that colour's piece boards, no square on two piece boards, and both
//   hashes equal to ones computed afresh from the pieces and the state;
// - its FEN reads back as the same board;
// - the generator's legal moves are exactly the moves found by brute force:
//   every move a piece's attacks allow (ray walks and single steps, not the
//   tables the generator uses), kept when, made on the board, it leaves the
//   mover's king unattacked;
// - every legal move, made, leaves a consistent board whose hash is the one
//   computed afresh and whose FEN reads back as the same position; taken
//   back, it restores the board, hash and history exactly.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board.hpp"
#include "board/move_repr.hpp"
#include "board/zobrist.hpp"
#include "finding.hpp"
#include "move_gen/attacks.hpp"
#include "move_gen/bitboard_utils.hpp"

namespace {

using namespace quillmere_core::board;
namespace move_gen = quillmere_core::move_gen;

std::string_view input_text;

void require(bool ok, const std::string& what) {
    if (!ok) {
        quillmere_fuzz::report_finding(what + "\nFEN: \"" + quillmere_fuzz::escaped(input_text) + '"');
    }
}

const move_gen::RayTable& rays() {
    static const move_gen::RayTable table = move_gen::gen_ray_attacks();
    return table;
}

Bitboard king_steps(Square s) {
    const Bitboard b(s);
    const Bitboard row = b | b.step_east() | b.step_west();
    return (row | row.step_north() | row.step_south()) - b;
}

Bitboard knight_steps(Square s) {
    const Bitboard b(s);
    const Bitboard east = b.step_east();
    const Bitboard west = b.step_west();
    const Bitboard east2 = east.step_east();
    const Bitboard west2 = west.step_west();
    const Bitboard one_file = east | west;
    const Bitboard two_files = east2 | west2;
    return one_file.step_north().step_north() | one_file.step_south().step_south() | two_files.step_north() |
           two_files.step_south();
}

// The squares a piece on s attacks, whatever stands on them.
Bitboard attacks(PieceType type, Color color, Square s, Bitboard occupied) {
    const unsigned square = index_of(s);
    switch (type) {
        case PieceType::Pawn: return move_gen::pawn_attacks(color, Bitboard(s));
        case PieceType::Knight: return knight_steps(s);
        case PieceType::Bishop: return move_gen::bitboard_utils::bishop_attacks(occupied, square, rays());
        case PieceType::Rook: return move_gen::bitboard_utils::rook_attacks(occupied, square, rays());
        case PieceType::Queen: return move_gen::bitboard_utils::queen_attacks(occupied, square, rays());
        case PieceType::King: return king_steps(s);
    }
    return Bitboard();
}

bool attacked_by(const BoardRepr& placement, Square s, Color attacker) {
    for (const auto& [piece, squares] : placement.piece_boards()) {
        if (color_of(piece) != attacker) {
            continue;
        }
        for (const Square from : squares) {
            if (attacks(type_of(piece), attacker, from, placement.occupied()).contains(s)) {
                return true;
            }
        }
    }
    return false;
}

std::uint64_t fresh_hash(const BoardRepr& placement) {
    std::uint64_t hash = 0;
    for (const auto& [piece, square] : placement.pieces()) {
        hash ^= ZobristHash::piece(piece, square);
    }
    return hash;
}

void check_consistent(const Board& board, const std::string& where) {
    const auto& boards = board.placement.boards;
    Bitboard seen;
    for (const Color c : {Color::White, Color::Black}) {
        Bitboard pieces;
        for (unsigned type = 1; type <= 6; ++type) {
            const Bitboard b = boards[code_of(c) | type];
            require((seen & b).is_empty(), where + ": a square on two piece boards");
            seen |= b;
            pieces |= b;
        }
        require(pieces == boards[code_of(c)], where + ": a colour board is not the union of its piece boards");
        require(board.placement.of(c, PieceType::King).count() == 1, where + ": not one king a side");
    }
    require(boards[7].is_empty(), where + ": the unused board holds squares");
    const std::uint64_t placement_hash = fresh_hash(board.placement);
    require(board.placement.hash == placement_hash, where + ": placement hash differs from a fresh one");
    const std::uint64_t hash = placement_hash ^ ZobristHash::color(board.to_move) ^
                               ZobristHash::castling(board.castling) ^ ZobristHash::en_passant(board.en_passant);
    require(board.zobrist_hash.value == hash, where + ": hash differs from a fresh one");
}

// Everything a FEN holds (the history is not part of it).
bool same_position(const Board& a, const Board& b) {
    return a.placement == b.placement && a.zobrist_hash == b.zobrist_hash && a.halfmove_clock == b.halfmove_clock &&
           a.fullmove_number == b.fullmove_number && a.en_passant == b.en_passant && a.to_move == b.to_move &&
           a.castling == b.castling;
}

// Whether a double step can have left the en passant square: on the third
// rank from the side that stepped, empty, with that side's pawn in front
// and the square it came from empty.
bool en_passant_possible(const Board& board) {
    if (!board.en_passant) {
        return true;
    }
    const Square e = *board.en_passant;
    const bool white = board.to_move == Color::White;
    if (rank_of(e) != (white ? 5 : 2)) {
        return false;
    }
    const Square pawn = square_at(white ? index_of(e) - 8 : index_of(e) + 8);
    const Square origin = square_at(white ? index_of(e) + 8 : index_of(e) - 8);
    const Color them = opposite(board.to_move);
    return board.get_piece(e) == Piece::None && board.get_piece(origin) == Piece::None &&
           board.get_piece(pawn) == make_piece(them, PieceType::Pawn);
}

Move make_move(MoveFlags flags, Square from, Square to, Piece piece, Piece captured, Piece promotion = Piece::None) {
    MoveBuilder builder{flags, from, to, promotion, captured, piece};
    return builder.build();
}

// Every move the pieces' attacks, pushes, castling and en passant allow,
// legal or not.
std::vector<Move> candidate_moves(const Board& board) {
    const Color us = board.to_move;
    const Color them = opposite(us);
    const Bitboard own = board.placement[us];
    const Bitboard occupied = board.placement.occupied();
    const bool white = us == Color::White;
    std::vector<Move> moves;
    for (const auto& [piece, squares] : board.placement.piece_boards()) {
        if (color_of(piece) != us) {
            continue;
        }
        for (const Square from : squares) {
            if (type_of(piece) != PieceType::Pawn) {
                for (const Square to : attacks(type_of(piece), us, from, occupied) - own) {
                    moves.push_back(make_move(MoveFlags::NONE, from, to, piece, board.get_piece(to)));
                }
                continue;
            }
            // A pawn moving onto the last rank promotes; one on the last
            // rank has nowhere to go.
            const auto add_pawn_move = [&](Square to, Piece captured) {
                if (rank_of(to) != (white ? 7 : 0)) {
                    moves.push_back(make_move(MoveFlags::NONE, from, to, piece, captured));
                    return;
                }
                for (const PieceType type : {PieceType::Queen, PieceType::Knight, PieceType::Rook, PieceType::Bishop}) {
                    moves.push_back(make_move(MoveFlags::NONE, from, to, piece, captured, make_piece(us, type)));
                }
            };
            const Bitboard single = white ? Bitboard(from).step_north() : Bitboard(from).step_south();
            if (single.any() && !occupied.contains(single.first())) {
                add_pawn_move(single.first(), Piece::None);
                const Bitboard twice = white ? single.step_north() : single.step_south();
                if (rank_of(from) == (white ? 1 : 6) && !occupied.contains(twice.first())) {
                    moves.push_back(make_move(MoveFlags::DOUBLE_PAWN_PUSH, from, twice.first(), piece, Piece::None));
                }
            }
            for (const Square to : move_gen::pawn_attacks(us, Bitboard(from)) & board.placement[them]) {
                add_pawn_move(to, board.get_piece(to));
            }
            if (board.en_passant && en_passant_possible(board) &&
                move_gen::pawn_attacks(us, Bitboard(from)).contains(*board.en_passant)) {
                moves.push_back(make_move(MoveFlags::EN_PASSANT, from, *board.en_passant, piece,
                                          make_piece(them, PieceType::Pawn)));
            }
        }
    }
    // Castling, by the rules of Chess960 (standard castling is the case of
    // the king on e1 and the rooks in the corners): the right, the king and
    // the rook on their start squares, every square between the king and
    // its destination and between the rook and its destination empty but
    // for the two of them, and the king not in check nor crossing or landing
    // on an attacked square. Whether the king stands in check once the rook
    // has moved is left to the legality test of the move made.
    const unsigned home = white ? 0 : 7;
    const Square king = board.castling_files().king_square(us);
    const Piece our_king = make_piece(us, PieceType::King);
    for (const bool kingside : {true, false}) {
        const Castling right = castling_right(us, kingside);
        const Square rook = board.castling_files().rook_square(right);
        if (!board.castling.contains(right) || board.get_piece(king) != our_king ||
            board.get_piece(rook) != make_piece(us, PieceType::Rook)) {
            continue;
        }
        const unsigned king_to = kingside ? 6 : 2;
        const unsigned rook_to = kingside ? 5 : 3;
        const auto files_between = [](unsigned a, unsigned b) {
            std::vector<unsigned> files;
            for (unsigned file = std::min(a, b); file <= std::max(a, b); ++file) {
                files.push_back(file);
            }
            return files;
        };
        bool clear = true;
        for (const auto& [a, b] : {std::pair{file_of(king) + 0u, king_to}, std::pair{file_of(rook) + 0u, rook_to}}) {
            for (const unsigned file : files_between(a, b)) {
                const Square s = make_square(file, home);
                clear = clear && (s == king || s == rook || !occupied.contains(s));
            }
        }
        for (const unsigned file : files_between(file_of(king), king_to)) {
            clear = clear && !attacked_by(board.placement, make_square(file, home), them);
        }
        if (clear) {
            moves.push_back(Move(Move::pack_castle(index_of(king), index_of(make_square(king_to, home)),
                                                   code_of(our_king), index_of(rook))));
        }
    }
    return moves;
}

bool by_value(Move a, Move b) { return a.value < b.value; }

// The candidates that leave the mover's king unattacked, in value order.
std::vector<Move> reference_moves(Board board) {
    std::vector<Move> legal;
    for (const Move move : candidate_moves(board)) {
        const Color us = board.to_move;
        board.push_move_unchecked(move);
        if (!attacked_by(board.placement, board.placement.of(us, PieceType::King).first(), opposite(us))) {
            legal.push_back(move);
        }
        board.pop_move();
    }
    std::sort(legal.begin(), legal.end(), by_value);
    return legal;
}

void check_moves(Board& board, bool chess960) {
    std::vector<Move> generated;
    for (const Move move : board.legal_moves()) {
        generated.push_back(move);
    }
    std::sort(generated.begin(), generated.end(), by_value);
    const std::vector<Move> expected = reference_moves(board);

    for (const Move move : expected) {
        require(std::binary_search(generated.begin(), generated.end(), move, by_value),
                "legal move not generated: " + debug_string(move));
    }
    for (const Move move : generated) {
        require(std::binary_search(expected.begin(), expected.end(), move, by_value),
                "generated move is not legal: " + debug_string(move));
    }

    const Board before = board;
    for (const Move move : generated) {
        const std::string where = "after " + debug_string(move);
        board.push_move_unchecked(move);
        check_consistent(board, where);
        const auto again = Board::try_parse_fen(board.fen(), chess960);
        require(again.has_value(), where + ": its FEN " + board.fen() + " does not read back");
        require(same_position(*again, board), where + ": its FEN " + board.fen() + " reads back differently");
        board.pop_move();
        require(board == before, where + ": taking it back does not restore the board");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_text = std::string_view(reinterpret_cast<const char*>(data), size);
    // Read as a standard FEN and as a Chess960 one.
    for (const bool chess960 : {false, true}) {
        auto parsed = Board::try_parse_fen(input_text, chess960);
        if (!parsed) {
            continue;
        }
        Board board = std::move(parsed).value();
        const std::string how = chess960 ? " (Chess960)" : "";
        check_consistent(board, "as read" + how);
        const auto again = Board::try_parse_fen(board.fen(), chess960);
        require(again.has_value() && *again == board,
                "its FEN " + board.fen() + " does not read back as the board" + how);
        check_moves(board, chess960);
    }
    return 0;
}
