/*
 * Carries a search's progress to the text of an info line in two steps. The first copies the
 * engine's figures into a UCIInfo, passing the score through its own conversion so that tablebase
 * results and ordinary scores land in separate ranges. The second writes the items one after
 * another into a string through a formatter that separates them. No state is kept between calls.
 */
#include "uci_info.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "format_utils.hpp"
#include "tablebase.hpp"

namespace quillmere_uci {

namespace {

// The key is written only with at least one move after it, so an empty list leaves no bare "pv" or
// "refutation" in the line.
void push_moves(SpaceSepFormatter& out, std::string_view key, const std::vector<UCIMove>& moves) {
    if (moves.empty()) {
        return;
    }
    out.push_str(key);
    for (const UCIMove& move : moves) {
        out.push(move);
    }
}

}  // namespace

// With 20,000 and 18,999 this holds as long as MAX_TABLEBASE_PLY is at most 1,000; a larger one
// stops the build.
static_assert(MOST_REPORTED_CENTIPAWNS < REPORTED_TABLEBASE_WIN - quillmere_engine::tablebase::MAX_TABLEBASE_PLY,
              "tablebase results must rank above every ordinary score");

UCIInfoScore to_uci_info_score(quillmere_engine::Score score, quillmere_engine::ScoreBound bound) {
    namespace tablebase = quillmere_engine::tablebase;
    std::optional<std::int32_t> cp = score.as_centipawns();
    // The tablebase test must come before the clamp, which would flatten these results to 18,999.
    // The distance below TABLEBASE_WIN is taken from the magnitude and the sign put back
    // afterwards: 12 below gives 19,988 for a win and -19,988 for a loss.
    if (cp && tablebase::is_tablebase_score(score)) {
        const std::int32_t ply = tablebase::TABLEBASE_WIN.raw() - (*cp < 0 ? -*cp : *cp);
        *cp = (*cp < 0 ? -1 : 1) * (REPORTED_TABLEBASE_WIN - ply);
    } else if (cp) {
        *cp = std::clamp(*cp, -MOST_REPORTED_CENTIPAWNS, MOST_REPORTED_CENTIPAWNS);
    }
    return UCIInfoScore{cp, score.as_mate_in(), bound == quillmere_engine::ScoreBound::Lower,
                        bound == quillmere_engine::ScoreBound::Upper};
}

UCIInfo to_uci_info(quillmere_engine::SearchInfo info, bool chess960) {
    UCIInfo uci;
    uci.depth = info.depth;
    uci.seldepth = info.seldepth;
    uci.time = std::chrono::duration_cast<std::chrono::milliseconds>(info.elapsed);
    uci.nodes = info.nodes;
    uci.multipv = info.multipv;
    uci.score = to_uci_info_score(info.score, info.bound);
    // A plain cast would wrap: 4,294,967,301 would be reported as 5.
    uci.hashfull = info.hashfull > UINT32_MAX ? 1000 : static_cast<std::uint32_t>(info.hashfull);
    uci.nps = info.nps;
    uci.tbhits = info.tb_hits;
    uci.pv.reserve(info.pv.size());
    for (const auto move : info.pv) {
        uci.pv.push_back(move.to_uci(chess960));
    }
    return uci;
}

std::string to_string(const UCIInfoScore& score) {
    std::string text;
    SpaceSepFormatter out(text);
    out.push_option("cp", score.cp);
    out.push_option("mate", score.mate);
    if (score.lowerbound) {
        out.push_str("lowerbound");
    }
    if (score.upperbound) {
        out.push_str("upperbound");
    }
    return text;
}

std::string to_string(const UCIInfoCurrLine& currline) {
    std::string text;
    SpaceSepFormatter out(text);
    out.push_str("currline");
    if (currline.cpu_nr) {
        out.push(*currline.cpu_nr);
    }
    for (const UCIMove& move : currline.moves) {
        out.push(move);
    }
    return text;
}

std::string to_string(const Wdl& wdl) {
    return std::to_string(wdl.win) + ' ' + std::to_string(wdl.draw) + ' ' + std::to_string(wdl.loss);
}

std::string to_string(const UCIInfo& info) {
    std::string text;
    SpaceSepFormatter out(text);
    out.push_option("depth", info.depth);
    out.push_option("seldepth", info.seldepth);
    out.push_option("time", info.time);
    out.push_option("nodes", info.nodes);
    out.push_option("multipv", info.multipv);
    out.push_option("score", info.score);
    out.push_option("wdl", info.wdl);
    out.push_option("currmove", info.currmove);
    out.push_option("currmovenumber", info.currmovenumber);
    out.push_option("hashfull", info.hashfull);
    out.push_option("nps", info.nps);
    out.push_option("tbhits", info.tbhits);
    out.push_option("sbhits", info.sbhits);
    out.push_option("cpuload", info.cpuload);
    push_moves(out, "pv", info.pv);
    push_moves(out, "refutation", info.refutation);
    // The currline text brings its own keyword, so it is pushed without a key, unlike the items
    // around it.
    if (info.currline) {
        out.push(*info.currline);
    }
    // This stays last because in UCI everything after "string" up to the end of the line belongs
    // to its text.
    out.push_option("string", info.string);
    return text;
}

}  // namespace quillmere_uci
