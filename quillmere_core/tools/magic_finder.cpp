// Finds multiply-shift magic numbers for the sliding-attack tables and
// prints them as the constant tables of move_gen/magic_constants.hpp.
//
// Every magic indexes with exactly as many bits as its square's blocker mask
// has squares. A handful of entries are fixed in advance and only verified;
// the rest are searched with a deterministic generator, so running the tool
// again prints the same tables.

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "move_gen/bitboard_utils.hpp"
#include "util/chacha.hpp"

using namespace quillmere_core;
using move_gen::Bitboard;

namespace {

struct Fixed {
    unsigned square;
    bool is_rook;
    std::uint64_t magic;
};

// Entries that must keep these exact values.
constexpr Fixed FIXED[] = {
    {0, false, 0x184004C094010060}, {7, false, 0x4201010090211880}, {27, false, 0x000C180083220040},
    {28, false, 0x0004040000410048}, {63, false, 0x1090210344008202},
    {0, true, 0x0480003020400580},  {7, true, 0x0080012851000080},  {27, true, 0x0000100080800800},
    {28, true, 0x2008080180040080},  {63, true, 0x0440040221124082},
};

bool works(std::uint64_t magic, unsigned bits, const std::vector<Bitboard>& subsets,
           const std::vector<Bitboard>& attacks, std::vector<Bitboard>& table, std::vector<bool>& used) {
    std::fill(used.begin(), used.end(), false);
    for (std::size_t i = 0; i < subsets.size(); ++i) {
        const std::uint64_t index = (subsets[i].bits * magic) >> (64 - bits);
        if (!used[index]) {
            used[index] = true;
            table[index] = attacks[i];
        } else if (table[index] != attacks[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const auto rays = move_gen::gen_ray_attacks();
    std::array<std::uint8_t, 32> seed{};
    seed[0] = 'q';
    util::ChaChaRng<12> rng(seed);

    for (const bool is_rook : {false, true}) {
        std::printf("inline constexpr std::array<MagicConstant, 64> %s_MAGICS{{\n", is_rook ? "ROOK" : "BISHOP");
        for (unsigned square = 0; square < 64; ++square) {
            const Bitboard mask = is_rook ? move_gen::bitboard_utils::rook_attack_blocker_mask(square, rays)
                                          : move_gen::bitboard_utils::bishop_attack_blocker_mask(square, rays);
            const unsigned bits = mask.count();
            std::vector<Bitboard> subsets, attacks;
            for (std::uint64_t n = 0; n < (std::uint64_t{1} << bits); ++n) {
                const Bitboard blockers = move_gen::bitboard_utils::nth_blocker_arrangement_for_mask(n, mask);
                subsets.push_back(blockers);
                attacks.push_back(is_rook ? move_gen::bitboard_utils::rook_attacks(blockers, square, rays)
                                          : move_gen::bitboard_utils::bishop_attacks(blockers, square, rays));
            }
            std::vector<Bitboard> table(subsets.size());
            std::vector<bool> used(subsets.size());

            std::uint64_t magic = 0;
            for (const Fixed& f : FIXED) {
                if (f.square == square && f.is_rook == is_rook) {
                    magic = f.magic;
                    if (!works(magic, bits, subsets, attacks, table, used)) {
                        std::fprintf(stderr, "fixed magic for square %u does not work\n", square);
                        return 1;
                    }
                }
            }
            while (magic == 0) {
                const std::uint64_t candidate = rng.next_u64() & rng.next_u64() & rng.next_u64();
                // Good magics spread the mask's bits into the top byte.
                if (Bitboard((mask.bits * candidate) & 0xFF00000000000000).count() < 6) {
                    continue;
                }
                if (works(candidate, bits, subsets, attacks, table, used)) {
                    magic = candidate;
                }
            }
            std::printf("%s{0x%016llX, %u},%s", square % 2 == 0 ? "    " : " ",
                        static_cast<unsigned long long>(magic), bits, square % 2 == 1 ? "\n" : "");
        }
        std::printf("}};\n\n");
    }
    return 0;
}
