/*
 * Writes a starting point and the moves played from it as the text that follows `position`, the
 * base first and then the moves in their stored order.
 */
#include "uci_position.hpp"

namespace quillmere_uci {

std::string to_string(const UCIPositionBase& base) {
    if (const auto* fen = std::get_if<UCIPositionBase::Fen>(&base.value)) {
        return "fen " + fen->fen;
    }
    return "startpos";
}

std::string to_string(const UCIPosition& position) {
    std::string text = to_string(position.base);
    if (!position.moves.empty()) {
        text += " moves";
        for (const UCIMove& move : position.moves) {
            text += ' ';
            text += to_string(move);
        }
    }
    return text;
}

}  // namespace quillmere_uci
