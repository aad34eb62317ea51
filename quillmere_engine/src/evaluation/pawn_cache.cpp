/*
 * Scores a pair of pawn sets from White's view and starts each cache slot as the entry for no
 * pawns, so a fresh slot already holds a matching key and score.
 */
#include "evaluation/pawn_cache.hpp"

#include <algorithm>

#include "evaluation/tables.hpp"
#include "evaluation/terms.hpp"

namespace quillmere_engine::evaluation {

using quillmere_core::board::Bitboard;
using quillmere_core::board::index_of;

PawnEntry PawnEntry::of(Bitboard white_pawns, Bitboard black_pawns) {
    PawnEntry entry{pawn_structure::PawnStructure(white_pawns, black_pawns), {}};
    constexpr std::size_t PAWN = tables::type_index(quillmere_core::board::PieceType::Pawn);
    for (const auto s : white_pawns) {
        // ^ 56 flips the rank (a2, index 8, reads entry 48), letting both colours share one table;
        // Black's squares index it directly.
        entry.score += tables::MATERIAL[PAWN] + tables::PIECE_SQUARE_TABLES[PAWN][index_of(s) ^ 56];
    }
    for (const auto s : black_pawns) {
        entry.score -= tables::MATERIAL[PAWN] + tables::PIECE_SQUARE_TABLES[PAWN][index_of(s)];
    }
    entry.score += pawn_terms(entry.structure);
    return entry;
}

PawnCache::PawnCache() : entries_(std::make_unique<PawnEntry[]>(ENTRIES)) { clear(); }

void PawnCache::clear() {
    std::fill_n(entries_.get(), ENTRIES, PawnEntry::of(Bitboard(), Bitboard()));
    probes_ = 0;
    hits_ = 0;
}

}  // namespace quillmere_engine::evaluation
