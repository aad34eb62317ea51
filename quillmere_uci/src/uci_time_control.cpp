/*
 * Turns the one alternative a time control holds into the words of a `go` command, gathered in one
 * string.
 */
#include "uci_time_control.hpp"

#include "format_utils.hpp"

namespace quillmere_uci {

std::string to_string(const UCITimeControl& time_control) {
    std::string text;
    SpaceSepFormatter out(text);
    if (std::holds_alternative<UCITimeControl::Infinite>(time_control.value)) {
        out.push_str("infinite");
    } else if (std::holds_alternative<UCITimeControl::Ponder>(time_control.value)) {
        out.push_str("ponder");
    } else if (const auto* move_time = std::get_if<UCITimeControl::MoveTime>(&time_control.value)) {
        out.push_pair("movetime", move_time->time);
    } else if (const auto* clocks = std::get_if<UCITimeControl::TimeLeft>(&time_control.value)) {
        // Each item is written by itself: with only a black time of 58000 and 20 moves to go the
        // text is "btime 58000 movestogo 20".
        out.push_option("wtime", clocks->white_time);
        out.push_option("btime", clocks->black_time);
        out.push_option("winc", clocks->white_increment);
        out.push_option("binc", clocks->black_increment);
        out.push_option("movestogo", clocks->moves_to_go);
    }
    return text;
}

}  // namespace quillmere_uci
