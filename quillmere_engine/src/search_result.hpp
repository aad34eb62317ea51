#pragma once

// The records a search hands out: its progress after each iteration and
// its final result, and the interface through which they leave it.

#include <cstdint>
#include <optional>
#include <vector>

#include "board/move_repr.hpp"
#include "score.hpp"
#include "search_limits.hpp"

namespace quillmere_engine::search_result {

using quillmere_core::board::Move;
using quillmere_core::board::OptionalMove;

// What a score is: exact, or only a bound of the true value (a search that
// was stopped while a move that had failed high was being searched again).
enum class ScoreBound : std::uint8_t { Exact, Lower, Upper };

struct SearchInfo {
    std::vector<Move> pv;  // the line the search proved, or the table's when it has none
    Duration elapsed{0};
    std::uint64_t nodes = 0;  // of every thread
    std::uint64_t nps = 0;    // nodes per second of the whole search so far
    std::uint64_t tb_hits = 0;
    std::uint16_t depth = 0;
    std::uint16_t seldepth = 0;
    std::uint64_t hashfull = 0;  // per mille
    Score score;                 // from the root side to move's view
    ScoreBound bound = ScoreBound::Exact;
    std::optional<std::uint32_t> multipv;  // which line, when several are searched

    friend bool operator==(const SearchInfo&, const SearchInfo&) = default;
};

struct SearchResult {
    SearchInfo info;
    OptionalMove best_move;    // none only when the root has no legal move
    OptionalMove ponder_move;  // the expected reply, when there is one

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

}  // namespace quillmere_engine::search_result

namespace quillmere_engine {

using quillmere_core::board::Move;
using search_result::ScoreBound;
using search_result::SearchInfo;
using search_result::SearchResult;

// Where a search's progress goes. The search's main thread owns its
// reporter and calls it: after each completed iteration (once per line),
// for each root move it starts once the search has run a while, and once at
// the end, after every thread of the search has stopped.
class SearchReporter {
public:
    virtual ~SearchReporter() = default;
    virtual void receive_search_info(SearchInfo info) = 0;
    // The records of one iteration, one per line (of MultiPV), which belong
    // together.
    virtual void receive_search_infos(std::vector<SearchInfo> infos) {
        for (SearchInfo& info : infos) {
            receive_search_info(std::move(info));
        }
    }
    virtual void receive_current_move(std::uint16_t /*depth*/, Move /*move*/, std::uint32_t /*number*/) {}
    virtual void search_complete(SearchResult result) = 0;
};

// Drops everything (the benchmark's reporter).
class NullReporter final : public SearchReporter {
public:
    void receive_search_info(SearchInfo) override {}
    void search_complete(SearchResult) override {}
};

}  // namespace quillmere_engine
