#include "move_gen/lookups.hpp"

#include <string>

#include "util/fatal.hpp"

namespace quillmere_core::move_gen {

LeaperTable gen_knight_moves() {
    constexpr std::uint64_t NOT_A = Bitboard::NOT_FILE_A;
    constexpr std::uint64_t NOT_H = Bitboard::NOT_FILE_H;
    constexpr std::uint64_t NOT_AB = 0xFCFCFCFCFCFCFCFC;
    constexpr std::uint64_t NOT_GH = 0x3F3F3F3F3F3F3F3F;
    LeaperTable table{};
    for (unsigned s = 0; s < 64; ++s) {
        const std::uint64_t b = std::uint64_t{1} << s;
        table[s] = Bitboard(((b << 17) & NOT_A) | ((b << 15) & NOT_H) | ((b << 10) & NOT_AB) |
                            ((b << 6) & NOT_GH) | ((b >> 17) & NOT_H) | ((b >> 15) & NOT_A) |
                            ((b >> 10) & NOT_GH) | ((b >> 6) & NOT_AB));
    }
    return table;
}

LeaperTable gen_king_moves() {
    LeaperTable table{};
    for (unsigned s = 0; s < 64; ++s) {
        const Bitboard b(board::square_at(s));
        const Bitboard row = b | b.step_east() | b.step_west();
        table[s] = (row | row.step_north() | row.step_south()) - b;
    }
    return table;
}

InBetweenTable gen_in_between(const RayTable& rays) {
    InBetweenTable table{};
    for (unsigned a = 0; a < 64; ++a) {
        for (unsigned d = 0; d < 4; ++d) {  // the positive directions
            for (const Square b : rays[a][d]) {
                const unsigned bi = board::index_of(b);
                const Bitboard between = rays[a][d] ^ rays[bi][d] ^ Bitboard(b);
                table[a][bi] = between;
                table[bi][a] = between;
            }
        }
    }
    return table;
}

Lookups Lookups::build() {
    const LeaperTable knights = gen_knight_moves();
    const RayTable rays = gen_ray_attacks();
    const InBetweenTable between = gen_in_between(rays);
    const MagicTables& magic = MagicTables::get(rays);
    return Lookups{magic, knights, gen_king_moves(), between};
}

const Lookups& Lookups::get_instance() {
    static const Lookups instance = build();
    return instance;
}

Bitboard Lookups::get_in_between(unsigned a, unsigned b) const {
    if (a >= 64 || b >= 64) {
        util::fatal("index out of bounds: the index is " + std::to_string(a >= 64 ? a : b) +
                    " but the len is 64");
    }
    return in_between[a][b];
}

}  // namespace quillmere_core::move_gen
