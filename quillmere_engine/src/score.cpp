/*
 * Turns a score into display text, telling infinite, mate and ordinary scores apart by magnitude,
 * with the sign written first.
 */
#include "score.hpp"

namespace quillmere_engine::score {

std::string to_string(Score score) {
    // The sign comes from the raw value because the mate count can be zero: -20,000,000 gives 0
    // moves, yet prints "-M0".
    std::string text(1, score.value < 0 ? '-' : '+');
    const std::int64_t magnitude = score.magnitude();
    if (magnitude >= Score::INF_VALUE) {
        text += "inf";
    } else if (score.is_mate()) {
        const std::int32_t moves = *score.as_mate_in();
        text += 'M';
        text += std::to_string(moves < 0 ? -std::int64_t{moves} : std::int64_t{moves});
    } else {
        const std::int64_t cents = magnitude % 100;
        text += std::to_string(magnitude / 100);
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

}  // namespace quillmere_engine::score
