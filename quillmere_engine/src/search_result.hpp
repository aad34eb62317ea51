#pragma once

// The records a search hands out: its progress after each iteration and
// its final result, and the interface through which they leave it.

#include <cstdint>
#include <vector>

#include "board/move_repr.hpp"
#include "score.hpp"
#include "search_limits.hpp"

namespace quillmere_engine::search_result {

using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;

struct SearchInfo {
    std::vector<Move> pv;  // from the transposition table, at most 50 moves
    Duration elapsed{0};
    std::uint64_t nodes = 0;
    std::uint64_t tt_hits = 0;
    std::uint16_t depth = 0;
    std::uint16_t seldepth = 0;
    std::uint64_t hashfull = 0;  // per mille
    Score score;                 // from the root side to move's view

    friend bool operator==(const SearchInfo&, const SearchInfo&) = default;
};

struct SearchResult {
    SearchInfo info;
    OptionalMove best_move;  // none only when the root has no legal move

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

}  // namespace quillmere_engine::search_result

namespace quillmere_engine {

using search_result::SearchInfo;
using search_result::SearchResult;

// Where a search's progress goes. The search thread owns its reporter and
// calls it: after each completed iteration, and once at the end while it
// still holds the engine's state lock.
class SearchReporter {
public:
    virtual ~SearchReporter() = default;
    virtual void receive_search_info(SearchInfo info) = 0;
    virtual void search_complete(SearchResult result) = 0;
};

// Drops everything (the benchmark's reporter).
class NullReporter final : public SearchReporter {
public:
    void receive_search_info(SearchInfo) override {}
    void search_complete(SearchResult) override {}
};

}  // namespace quillmere_engine
