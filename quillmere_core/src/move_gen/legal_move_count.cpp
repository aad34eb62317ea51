#include "move_gen/legal_move_count.hpp"

#include <array>
#include <cstddef>

#include "move_gen/attacks.hpp"
#include "move_gen/bitboard_utils.hpp"
#include "move_gen/lookups.hpp"
#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

namespace {

using board::Castling;
using board::Color;
using board::PieceType;

// The squares a rook or a bishop on each square would attack on an empty
// board: where a slider must stand to check or pin a king there.
struct Lines {
    std::array<Bitboard, 64> straight;
    std::array<Bitboard, 64> diagonal;
};

constexpr Lines make_lines() {
    const RayTable rays = gen_ray_attacks();
    Lines lines{};
    for (unsigned s = 0; s < 64; ++s) {
        for (const Direction d : ROOK_DIRECTIONS) {
            lines.straight[s] |= rays[s][static_cast<std::size_t>(d)];
        }
        for (const Direction d : BISHOP_DIRECTIONS) {
            lines.diagonal[s] |= rays[s][static_cast<std::size_t>(d)];
        }
    }
    return lines;
}

constexpr Lines LINES = make_lines();

template <Color Us>
constexpr Bitboard forward(Bitboard b) {
    return Us == Color::White ? b.step_north() : b.step_south();
}

// The pawn moves of `pawns` onto `targets`: single and double pushes and
// captures, each promotion four times.
template <Color Us>
std::uint32_t pawn_move_count(Bitboard pawns, Bitboard targets, Bitboard empty, Bitboard enemy) {
    constexpr Bitboard passed_rank = Bitboard::rank(Us == Color::White ? 2 : 5);
    constexpr Bitboard last_rank = Bitboard::rank(Us == Color::White ? 7 : 0);
    const Bitboard singles = forward<Us>(pawns) & empty;
    const Bitboard doubles = forward<Us>(singles & passed_rank) & empty & targets;
    const Bitboard pushes = singles & targets;
    const Bitboard victims = enemy & targets;
    const Bitboard east = (Us == Color::White ? pawns.step_north_east() : pawns.step_south_east()) & victims;
    const Bitboard west = (Us == Color::White ? pawns.step_north_west() : pawns.step_south_west()) & victims;
    return pushes.count() + doubles.count() + east.count() + west.count() +
           3 * ((pushes & last_rank).count() + (east & last_rank).count() + (west & last_rank).count());
}

template <Color Us>
class Counter {
public:
    Counter(const board::BoardRepr& placement, std::optional<Square> en_passant, Castling castling,
            const CastlingPaths& paths)
        : placement_(placement),
          occupied_(placement.occupied()),
          own_(placement[Us]),
          enemy_(placement[THEM]),
          their_straight_(placement.of(THEM, PieceType::Rook) | placement.of(THEM, PieceType::Queen)),
          their_diagonal_(placement.of(THEM, PieceType::Bishop) | placement.of(THEM, PieceType::Queen)),
          en_passant_(en_passant),
          castling_(castling),
          paths_(paths) {}

    std::uint32_t count() {
        const Bitboard king_board = placement_.of(Us, PieceType::King);
        if (king_board.is_empty()) [[unlikely]] {
            util::fatal("No kings encountered during move generation");
        }
        const Square king = king_board.first();
        // Only sliders on the king's lines can check or pin it; most
        // positions have none there and skip both lookups.
        const Bitboard straight_snipers = LINES.straight[board::index_of(king)] & their_straight_;
        const Bitboard diagonal_snipers = LINES.diagonal[board::index_of(king)] & their_diagonal_;
        Bitboard checkers = (placement_.of(THEM, PieceType::Pawn) & pawn_attacks(Us, king_board)) |
                            (placement_.of(THEM, PieceType::Knight) & knight_attacks(king));
        if (straight_snipers.any()) {
            checkers |= straight_snipers & rook_attacks(king, occupied_);
        }
        if (diagonal_snipers.any()) {
            checkers |= diagonal_snipers & bishop_attacks(king, occupied_);
        }

        // The king's steps: the king lifted off the board, so that a slider
        // it steps away from along the line still attacks the square behind.
        const Bitboard without_king = occupied_ - king_board;
        std::uint32_t moves = 0;
        const Bitboard steps = king_attacks(king) - own_;
        const Castling rights = castling_ & (Us == Color::White ? Castling::WHITE : Castling::BLACK);
        if (steps.count() >= MAPPED_STEPS) {
            danger_ = attacked_squares(placement_, Us, without_king);
            danger_mapped_ = true;
            moves += (steps - danger_).count();
        } else {
            for (const Square to : steps) {
                moves += !attacked(to, without_king);
            }
        }
        if (checkers.more_than_one()) {
            return moves;
        }
        // Out of check every square but our own is a target; in check only
        // the checker and the squares between it and the king (empty for a
        // knight or a pawn).
        const Bitboard targets =
            checkers.is_empty() ? ~own_ : checkers | between(king, checkers.first());

        // Pinned pieces move along their pin line only, and not at all in
        // check (the line never meets the checker's).
        Bitboard pinned;
        for (const Square pinner : straight_snipers | diagonal_snipers) {
            const Bitboard blockers = between(king, pinner) & occupied_;
            if (blockers.is_empty() || blockers.more_than_one() || (blockers & own_).is_empty()) {
                continue;
            }
            pinned |= blockers;
            if (checkers.any()) {
                continue;
            }
            const Bitboard line = between(king, pinner) | Bitboard(pinner);
            const Square x = blockers.first();
            const bool straight = straight_snipers.contains(pinner);
            if (placement_.of(Us, PieceType::Pawn).contains(x)) {
                moves += pawn_move_count<Us>(blockers, line, ~occupied_, enemy_);
            } else if (placement_.of(Us, PieceType::Queen).contains(x) ||
                       placement_.of(Us, straight ? PieceType::Rook : PieceType::Bishop).contains(x)) {
                moves += line.count() - 1;
            }
        }

        const Bitboard free = ~pinned;
        moves += pawn_move_count<Us>(placement_.of(Us, PieceType::Pawn) & free, targets, ~occupied_, enemy_);
        for (const Square from : placement_.of(Us, PieceType::Knight) & free) {
            moves += (knight_attacks(from) & targets).count();
        }
        const Bitboard queens = placement_.of(Us, PieceType::Queen);
        for (const Square from : (placement_.of(Us, PieceType::Bishop) | queens) & free) {
            moves += (bishop_attacks(from, occupied_) & targets).count();
        }
        for (const Square from : (placement_.of(Us, PieceType::Rook) | queens) & free) {
            moves += (rook_attacks(from, occupied_) & targets).count();
        }
        if (en_passant_) {
            moves += en_passant_count(king, checkers, targets);
        }
        if (checkers.is_empty() && !rights.is_empty()) {
            moves += paths_.standard ? castle_along(CastlingPaths::STANDARD, rights, king, without_king)
                                     : castle_along(paths_, rights, king, without_king);
        }
        return moves;
    }

private:
    static constexpr Color THEM = board::opposite(Us);

    // From this many king steps on, one map of every square the enemy
    // attacks (sliders seen through the lifted king) is cheaper than asking
    // each square; castling then reads the map too.
    static constexpr std::uint32_t MAPPED_STEPS = 2;

    // Whether a piece of theirs attacks the square, sliders seen through
    // `occupancy`.
    [[nodiscard]] bool attacked(Square s, Bitboard occupancy) const {
        return (placement_.of(THEM, PieceType::Pawn) & pawn_attacks(Us, Bitboard(s))).any() ||
               (placement_.of(THEM, PieceType::Knight) & knight_attacks(s)).any() ||
               (placement_.of(THEM, PieceType::King) & king_attacks(s)).any() || slider_attacked(s, occupancy);
    }

    // Whether an enemy bishop, rook or queen attacks the square, seen
    // through `occupancy`.
    [[nodiscard]] bool slider_attacked(Square s, Bitboard occupancy) const {
        return ((their_diagonal_ & bishop_attacks(s, occupancy)) | (their_straight_ & rook_attacks(s, occupancy)))
            .any();
    }

    // En passant captures, as the generator accepts them: only onto a square
    // a double step can just have passed, each checked by the occupancy it
    // leaves (which settles pins of either pawn and the king's rank).
    [[nodiscard]] std::uint32_t en_passant_count(Square king, Bitboard checkers, Bitboard targets) const {
        const Square target = *en_passant_;
        const Bitboard e(target);
        // Most en passant squares have no pawn of ours beside them to take.
        const Bitboard takers =
            placement_.of(Us, PieceType::Pawn) & (Us == Color::White ? e.step_south_west() | e.step_south_east()
                                                                     : e.step_north_west() | e.step_north_east());
        if (takers.is_empty()) {
            return 0;
        }
        const Bitboard double_stepper = forward<THEM>(e);
        const Bitboard passed_from = forward<Us>(e);
        constexpr Bitboard en_passant_rank = Bitboard::rank(Us == Color::White ? 5 : 2);
        if (!en_passant_rank.contains(target) || (placement_.of(THEM, PieceType::Pawn) & double_stepper).is_empty() ||
            occupied_.contains(target) || (passed_from & occupied_).any()) {
            return 0;
        }
        // In check, the capture must land between checker and king, or take
        // the checker.
        if (checkers.any() && !targets.contains(target) && (checkers & double_stepper).is_empty()) {
            return 0;
        }
        std::uint32_t moves = 0;
        for (const Square from : takers) {
            const Bitboard after = (occupied_ - Bitboard(from) - double_stepper) | e;
            moves += (rook_attacks(king, after) & their_straight_).is_empty() &&
                     (bishop_attacks(king, after) & their_diagonal_).is_empty();
        }
        return moves;
    }

    // The castling moves along the paths: the king on its start square, the
    // rook on its own, every crossed square empty, none of the king's path
    // attacked, and for a rook off its corner the king's destination not
    // opened to an enemy rook or queen along the rank.
    [[nodiscard]] std::uint32_t castle_along(const CastlingPaths& paths, Castling rights, Square king,
                                             Bitboard without_king) const {
        if (king != paths.king[board::color_index(Us)]) {
            return 0;
        }
        const Bitboard our_rooks = placement_.of(Us, PieceType::Rook);
        const auto allowed = [&](Castling right) {
            const CastlingPaths::Path& path = paths.paths[board::right_index(right)];
            if (!rights.intersects(right) || !our_rooks.contains(path.rook) || (path.crossed & occupied_).any()) {
                return false;
            }
            if (danger_mapped_) {
                if ((path.king_path & danger_).any()) {
                    return false;
                }
            } else {
                for (const Square s : path.king_path) {
                    if (attacked(s, without_king)) {
                        return false;
                    }
                }
            }
            if (!path.rook_in_corner) {
                const Bitboard after =
                    (without_king - Bitboard(path.rook)) | Bitboard(path.king_to) | Bitboard(path.rook_to);
                if ((rook_attacks(path.king_to, after) & their_straight_).any()) {
                    return false;
                }
            }
            return true;
        };
        return static_cast<std::uint32_t>(allowed(Us == Color::White ? Castling::WHITE_KINGSIDE
                                                                      : Castling::BLACK_KINGSIDE)) +
               static_cast<std::uint32_t>(allowed(Us == Color::White ? Castling::WHITE_QUEENSIDE
                                                                      : Castling::BLACK_QUEENSIDE));
    }

    const board::BoardRepr& placement_;
    const Bitboard occupied_;
    const Bitboard own_;
    const Bitboard enemy_;
    const Bitboard their_straight_;
    const Bitboard their_diagonal_;
    const std::optional<Square> en_passant_;
    const Castling castling_;
    const CastlingPaths& paths_;
    Bitboard danger_;
    bool danger_mapped_ = false;
};

}  // namespace

std::uint32_t count_legal_moves(const board::BoardRepr& placement, Color to_move, std::optional<Square> en_passant,
                                Castling castling, const CastlingPaths& paths) {
    return to_move == Color::White ? Counter<Color::White>(placement, en_passant, castling, paths).count()
                                   : Counter<Color::Black>(placement, en_passant, castling, paths).count();
}

}  // namespace quillmere_core::move_gen
