/*
 * Appends text items to the sink, each counted as started even when it is empty.
 */
#include "format_utils.hpp"

namespace quillmere_uci {

bool SpaceSepFormatter::push_str(std::string_view text) {
    separate();
    *sink_ += text;
    return false;
}

void SpaceSepFormatter::separate() {
    if (started_) {
        *sink_ += ' ';
    }
    started_ = true;
}

}  // namespace quillmere_uci
