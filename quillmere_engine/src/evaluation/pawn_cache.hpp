#pragma once

// The pawn terms of the evaluation remembered by pawn structure. Everything
// the evaluation takes from the pawns alone (the pawn structure itself, the
// pawns' material and piece-square values, passed, doubled, protected,
// phalanx and isolated pawns) depends on the two pawn sets and nothing
// else, and they change far less often than the pieces: each search thread
// keeps a cache of them, keyed by both sets compared in full.

#include <cstdint>
#include <memory>

#include "board/bitboard.hpp"
#include "board/board.hpp"
#include "evaluation/packed_score.hpp"
#include "evaluation/pawn_structure.hpp"

namespace quillmere_engine::evaluation {

// What one pawn structure contributes, White's view.
struct PawnEntry {
    // Its pawns are the key.
    pawn_structure::PawnStructure structure{quillmere_core::board::Bitboard(), quillmere_core::board::Bitboard()};
    PackedScore score;

    // The entry of the two pawn sets, computed.
    [[nodiscard]] static PawnEntry of(quillmere_core::board::Bitboard white_pawns,
                                      quillmere_core::board::Bitboard black_pawns);
};

class PawnCache {
public:
    static constexpr std::size_t ENTRIES = std::size_t{1} << 11;

    // Every slot starts as the entry of the position without pawns.
    PawnCache();

    // The entry of the board's pawns: the cached one when it is there,
    // computed and stored otherwise.
    [[nodiscard]] const PawnEntry& probe(const quillmere_core::board::Board& board) {
        using quillmere_core::board::Color;
        using quillmere_core::board::PieceType;
        const quillmere_core::board::Bitboard white = board.placement.of(Color::White, PieceType::Pawn);
        const quillmere_core::board::Bitboard black = board.placement.of(Color::Black, PieceType::Pawn);
        PawnEntry& entry = entries_[index_of(white, black)];
        ++probes_;
        if (entry.structure.pawns[0] == white && entry.structure.pawns[1] == black) [[likely]] {
            ++hits_;
        } else {
            entry = PawnEntry::of(white, black);
        }
        return entry;
    }

    // Every slot back to its first state; the counts start again.
    void clear();

    // The probes since the cache was made or cleared, and how many found
    // their entry.
    [[nodiscard]] std::uint64_t probes() const { return probes_; }
    [[nodiscard]] std::uint64_t hits() const { return hits_; }

    [[nodiscard]] static std::size_t index_of(quillmere_core::board::Bitboard white,
                                              quillmere_core::board::Bitboard black) {
        const std::uint64_t mixed = (white.bits ^ (black.bits * 0xD6E8FEB86659FD93ull)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> (64 - INDEX_BITS));
    }

private:
    static constexpr unsigned INDEX_BITS = 11;
    static_assert(ENTRIES == std::size_t{1} << INDEX_BITS);

    std::unique_ptr<PawnEntry[]> entries_;
    std::uint64_t probes_ = 0;
    std::uint64_t hits_ = 0;
};

}  // namespace quillmere_engine::evaluation
