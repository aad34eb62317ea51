#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/bitboard.hpp"
#include "board/board_repr.hpp"
#include "board/castling.hpp"
#include "board/fen_parse_error.hpp"
#include "board/move_repr.hpp"
#include "board/piece.hpp"
#include "board/square.hpp"
#include "board/zobrist.hpp"
#include "move_gen/legal_move_count.hpp"
#include "move_gen/legal_move_probe.hpp"
#include "move_gen/move_generator.hpp"
#include "move_gen/move_legality.hpp"
#include "move_gen/move_list.hpp"
#include "util/result.hpp"

namespace quillmere_core::board {

struct SAN;
struct GameState;

using move_gen::MoveGenFlags;
using move_gen::MoveGenResult;
using move_gen::MoveList;

// The state before a move, kept so the move can be taken back.
struct HistoryEntry {
    HistoryEntry() = default;
    HistoryEntry(ZobristHash hash, OptionalMove move_made, std::uint32_t clock, std::uint32_t move_number,
                 Castling rights, std::optional<Square> en_passant_square)
        : zobrist_hash(hash), move(move_made), halfmove_clock(clock), fullmove_number(move_number),
          castling(rights), en_passant(en_passant_square) {}

    ZobristHash zobrist_hash;
    OptionalMove move;  // 0 for a null move
    std::uint32_t halfmove_clock;
    // Kept rather than counted back: a number that stopped at its largest
    // value could not be counted back.
    std::uint32_t fullmove_number;
    Castling castling;
    std::optional<Square> en_passant;

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

struct MovesAndMeta {
    MoveList moves;
    MoveGenResult meta;
};

// A game position: placement, side to move, castling rights, en passant
// square, clocks, hash, and the history of every move made on it.
class Board {
public:
    BoardRepr placement;
    ZobristHash zobrist_hash;
    std::uint32_t halfmove_clock = 0;
    std::uint32_t fullmove_number = 1;
    std::optional<Square> en_passant;
    Color to_move = Color::White;
    Castling castling;
    std::vector<HistoryEntry> history;

    // The standard starting position.
    Board();

    // From optional pieces in square order (a1 first), with an empty history.
    // The files say where the castling king and rooks start.
    [[nodiscard]] static Board from_squares(std::span<const Piece> squares, Color to_move, Castling castling,
                                            std::optional<Square> en_passant, std::uint32_t halfmove_clock,
                                            std::uint32_t fullmove_number,
                                            CastlingFiles files = CastlingFiles::STANDARD);
    [[nodiscard]] static Board starting_position();

    // FEN text in and out. With `chess960` the castling field may also name
    // the rooks by their files (Shredder-FEN "HAha", X-FEN "KQkq" for the
    // outermost rooks); without, it is "KQkq" with the king on the e-file
    // and the rooks in the corners. The writer uses X-FEN, which is plain
    // FEN for every position whose castling rooks stand in the corners.
    [[nodiscard]] static util::Result<Board, FenParseError> try_parse_fen(std::string_view text,
                                                                          bool chess960 = false);
    [[nodiscard]] std::string fen() const;
    // The castling field as the writer puts it: "-", or per right held, in
    // the order K, Q, k, q, its letter when its rook is the outermost one on
    // that side of the king and the rook's file letter otherwise (upper
    // case for White).
    [[nodiscard]] std::string castling_text() const;

    // Where the castling king and rooks of this game started.
    [[nodiscard]] const CastlingFiles& castling_files() const { return castling_files_; }
    // The squares castling needs, as the move generator takes them.
    [[nodiscard]] const move_gen::CastlingPaths& castling_paths() const { return castling_paths_; }
    // The castling rights a move gives up: all of its side's when the king
    // moves, one when a castling rook leaves its square or is taken there.
    [[nodiscard]] Castling castling_lost_by(Move move) const {
        return Castling(rights_lost_[move.piece_code() * 64 + move.from_index()] |
                        rights_lost_[move.captured_code() * 64 + move.to_index()]);
    }
    // The board as standard chess reads it: drops the castling rights it
    // cannot have (its king off the e-file, or its rook off the corner),
    // here and in the history, hashes included, and takes the standard
    // start files. The rights a standard FEN reading of the same board would
    // keep stay; a board set up as standard chess is unchanged.
    void keep_standard_castling();

    // Legal moves: all of them, with the generator's check count and en
    // passant report, or selected by flags into the caller's list.
    [[nodiscard]] MoveList legal_moves() const;
    [[nodiscard]] MovesAndMeta legal_moves_and_meta() const;
    MoveGenResult legal_moves_ex(MoveGenFlags flags, MoveList& list) const {
        return move_gen::MoveGenerator(placement, to_move, en_passant, castling, flags, list, castling_paths_)
            .legal_moves();
    }
    // The number of legal moves the generator would list, counted without
    // listing them.
    [[nodiscard]] std::uint32_t legal_move_count() const {
        return move_gen::count_legal_moves(placement, to_move, en_passant, castling, castling_paths_);
    }

    // Whether the side to move is in check and has any legal move, as the
    // generator would say, mostly without generating.
    [[nodiscard]] move_gen::LegalMoveProbe probe_legal_moves() const {
        return move_gen::probe_legal_moves(placement, to_move, en_passant, castling, castling_paths_);
    }

    // Whether the generator lists exactly this move here.
    [[nodiscard]] bool is_legal(Move move) const {
        return move_gen::is_legal(placement, to_move, en_passant, castling, castling_paths_, move);
    }

    // The legal move a from-square, to-square and promotion describe, or 0.
    // Castling is spelled as the king's move to its destination or as the
    // king taking its own rook; an ordinary move of the same text comes
    // first, so the Chess960 spelling (the king taking its rook) is never
    // misread.
    [[nodiscard]] OptionalMove get_move(Square from, Square to, std::optional<PieceType> promotion) const;
    // get_move, then make it; 0 (board unchanged) when there is no such move.
    OptionalMove push_move(Square from, Square to, std::optional<PieceType> promotion);
    OptionalMove push_uci(std::string_view text);
    // Makes the move only if exactly this value is legal here.
    bool push_move_repr(Move move);
    // Makes a move known to be legal, without any check.
    void push_move_unchecked(Move move) { make(OptionalMove(move)); }
    // Passes the turn.
    void push_null_move() { make(OptionalMove()); }
    // Takes back the last entry; its move, or 0 for a null move or an
    // empty history.
    OptionalMove pop_move();

    [[nodiscard]] std::vector<std::pair<Piece, Square>> pieces() const { return placement.pieces(); }
    [[nodiscard]] Piece get_piece(Square s) const { return placement.piece_at(s); }
    [[nodiscard]] Bitboard find_piece(Piece p) const { return placement[p]; }
    [[nodiscard]] Bitboard find_piece(Color c) const { return placement[c]; }
    // The king of that colour; stops the program unless there is exactly one.
    [[nodiscard]] Square get_king(Color c) const;
    [[nodiscard]] std::optional<Square> get_king_unchecked(Color c) const {
        return placement.of(c, PieceType::King).lsb();
    }

    // How two positions are told apart when repetitions are counted: by the
    // hash alone (as the search does), or as the rules count a threefold
    // repetition, where an en passant square that makes the hash differ
    // does not make the position another.
    enum class Repetition { ByHash, ByRules };

    // Whether the current position occurred at least n times before, within
    // the reach of the halfmove clock.
    [[nodiscard]] bool current_position_repeated_at_least(std::uint32_t n, Repetition by = Repetition::ByHash) const;
    // Only kings and pawns on the board.
    [[nodiscard]] bool is_king_and_pawn_endgame() const;

    // Standard algebraic notation of a legal move; none otherwise.
    [[nodiscard]] std::optional<SAN> get_san(Move move) const;
    // The game's outcome under the rules of chess.
    [[nodiscard]] GameState state() const;
    [[nodiscard]] bool check_draw_by_insufficient_material() const;
    [[nodiscard]] bool check_draw_by_repetition() const;

    friend bool operator==(const Board&, const Board&) = default;

private:
    // An empty board, for the factories to fill in (castling files
    // included).
    explicit Board(std::in_place_t);

    void make(OptionalMove move);
    void set_castling_files(const CastlingFiles& files);

    CastlingFiles castling_files_;
    // The squares castling needs, for the move generator.
    move_gen::CastlingPaths castling_paths_ = move_gen::CastlingPaths::STANDARD;
    // The castling rights a move gives up, by piece code and square, looked
    // up for the moving piece and its from-square and for the captured piece
    // and the to-square, so that making a move needs no branch for them.
    std::array<std::uint8_t, 16 * 64> rights_lost_{};
    void recompute_hash() {
        zobrist_hash = ZobristHash(placement.hash ^ ZobristHash::color(to_move) ^ ZobristHash::castling(castling) ^
                                   ZobristHash::en_passant(en_passant));
    }
};

// The board picture, then "Move N -- White to move", the castling rights
// (and the en passant square) and the halfmove clock.
[[nodiscard]] std::string to_string(const Board& board);

}  // namespace quillmere_core::board
