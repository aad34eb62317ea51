/*
 * Builds the limits of a search that do not come from the clock, and writes them back as text.
 */
#include "uci_search_control.hpp"

#include <utility>

#include "format_utils.hpp"

namespace quillmere_uci {

std::optional<UCISearchControl> UCISearchControl::from_raw(std::vector<UCIMove> searchmoves,
                                                           std::optional<std::uint32_t> mate,
                                                           std::optional<std::uint32_t> depth,
                                                           std::optional<std::uint64_t> nodes) {
    // Presence is tested, not value: a depth given as 0 is still a restriction and yields a
    // control.
    if (searchmoves.empty() && !mate && !depth && !nodes) {
        return std::nullopt;
    }
    return UCISearchControl{std::move(searchmoves), mate, depth, nodes};
}

std::string to_string(const UCISearchControl& search_control) {
    std::string text;
    SpaceSepFormatter out(text);
    // Without moves the keyword is left out too, so a control with only depth 3 gives "depth 3".
    if (!search_control.searchmoves.empty()) {
        out.push_str("searchmoves");
        for (const UCIMove& move : search_control.searchmoves) {
            out.push(move);
        }
    }
    out.push_option("mate", search_control.mate);
    out.push_option("depth", search_control.depth);
    out.push_option("nodes", search_control.nodes);
    return text;
}

}  // namespace quillmere_uci
