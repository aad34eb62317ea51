#pragma once

#include <istream>
#include <memory>

#include "engine.hpp"
#include "search_result.hpp"

namespace quillmere_uci {

// Runs the UCI conversation: reads commands from the input line by line and
// answers on standard output until `quit` or the end of input.
void main_loop(std::istream& input, quillmere_engine::Engine& engine);

// Prints a search's progress as `info` lines and its result as the last
// `info` line and `bestmove`, with the expected reply as the ponder move
// when pondering is on; with `chess960` castling is written as the king
// taking its rook.
class UCIReporter final : public quillmere_engine::SearchReporter {
public:
    explicit UCIReporter(bool with_ponder = false, bool chess960 = false)
        : with_ponder_(with_ponder), chess960_(chess960) {}
    void receive_search_info(quillmere_engine::SearchInfo info) override;
    void receive_current_move(std::uint16_t depth, quillmere_engine::Move move, std::uint32_t number) override;
    void search_complete(quillmere_engine::SearchResult result) override;

private:
    bool with_ponder_;
    bool chess960_;
};

// The benchmark's totals as the console command prints them ("info string
// nodes N time MS nps NPS") and as the command-line mode does ("N nodes NPS
// nps MS time").
[[nodiscard]] std::string bench_info_line(const quillmere_engine::BenchResult& result);
[[nodiscard]] std::string bench_summary_line(const quillmere_engine::BenchResult& result);

}  // namespace quillmere_uci
