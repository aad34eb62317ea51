/*
 * A bounds-checked read of the in-between table for raw indices; the inline between() takes
 * squares and skips the check.
 */
#include "move_gen/lookups.hpp"

#include <string>

#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

Bitboard Lookups::get_in_between(unsigned a, unsigned b) const {
    if (a >= 64 || b >= 64) {
        util::fatal("index out of bounds: the index is " + std::to_string(a >= 64 ? a : b) +
                    " but the len is 64");
    }
    return in_between[a][b];
}

}  // namespace quillmere_core::move_gen
