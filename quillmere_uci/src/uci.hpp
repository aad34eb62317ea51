#pragma once

#include <istream>
#include <memory>
#include <optional>

#include "engine.hpp"
#include "search_result.hpp"
#include "uci_info.hpp"

namespace quillmere_uci {

// Runs the UCI conversation: reads commands from the input line by line and
// answers on standard output until `quit` or the end of input.
void main_loop(std::istream& input, quillmere_engine::Engine& engine);

// Prints a search's progress as `info` lines and its result as the last
// `info` line and `bestmove`, with the expected reply as the ponder move
// when pondering is on; with `chess960` castling is written as the king
// taking its rook. Given the root's material, every score is followed by
// its win/draw/loss chances (UCI_ShowWDL) from the evaluation's model.
class UCIReporter final : public quillmere_engine::SearchReporter {
public:
    explicit UCIReporter(bool with_ponder = false, bool chess960 = false,
                         std::optional<std::int32_t> wdl_material = std::nullopt,
                         const WdlModel& wdl_model = HANDWRITTEN_WDL)
        : with_ponder_(with_ponder), chess960_(chess960), wdl_material_(wdl_material), wdl_model_(wdl_model) {}
    void receive_search_info(quillmere_engine::SearchInfo info) override;
    void receive_current_move(std::uint16_t depth, quillmere_engine::Move move, std::uint32_t number) override;
    void search_complete(quillmere_engine::SearchResult result) override;

private:
    // The info line of a search's progress, with the chances when asked.
    [[nodiscard]] UCIInfo info_line(quillmere_engine::SearchInfo info) const;

    bool with_ponder_;
    bool chess960_;
    std::optional<std::int32_t> wdl_material_;
    WdlModel wdl_model_;
};

// The benchmark's totals as the console command prints them ("info string
// nodes N time MS nps NPS") and as the command-line mode does ("N nodes NPS
// nps MS time").
[[nodiscard]] std::string bench_info_line(const quillmere_engine::BenchResult& result);
[[nodiscard]] std::string bench_summary_line(const quillmere_engine::BenchResult& result);

}  // namespace quillmere_uci
