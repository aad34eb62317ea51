#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/uci_move.hpp"

namespace quillmere_uci {

using quillmere_core::board::UCIMove;

// The restrictions of a `go` command that do not depend on the clock.
struct UCISearchControl {
    std::vector<UCIMove> searchmoves;  // empty: every move may be searched
    std::optional<std::uint32_t> mate;
    std::optional<std::uint32_t> depth;
    std::optional<std::uint64_t> nodes;

    // Nothing when no restriction is given at all.
    [[nodiscard]] static std::optional<UCISearchControl> from_raw(
        std::vector<UCIMove> searchmoves, std::optional<std::uint32_t> mate,
        std::optional<std::uint32_t> depth, std::optional<std::uint64_t> nodes);

    friend bool operator==(const UCISearchControl&, const UCISearchControl&) = default;
};

// The present items in the order searchmoves, mate, depth, nodes
// ("searchmoves e2e4 d2d4 depth 3").
[[nodiscard]] std::string to_string(const UCISearchControl& search_control);

}  // namespace quillmere_uci
