#pragma once

// The network's arithmetic on integers: the accumulator's updates (adding
// and subtracting feature rows) and the output layer. Implementations with
// bit-identical results: a portable scalar one, one with AVX2 when the
// build's instruction set has it (the default native build on a host with
// AVX2), and one with AVX-512 (BW) registers of 32 lanes when it has that
// too (hidden sizes that are not a multiple of 32 use AVX2 there). Sums wrap
// as 16-bit and 32-bit machine integers do, in all of them.

#include <cstdint>

#include "nnue/network.hpp"

namespace quillmere_engine::nnue {

enum class Kernel { Scalar, Avx2, Avx512 };

#if defined(__AVX2__)
inline constexpr bool AVX2_BUILT = true;
#else
inline constexpr bool AVX2_BUILT = false;
#endif
#if defined(__AVX512BW__)
inline constexpr bool AVX512_BUILT = true;
#else
inline constexpr bool AVX512_BUILT = false;
#endif
// The widest the build has.
inline constexpr Kernel BEST_KERNEL = AVX512_BUILT ? Kernel::Avx512 : AVX2_BUILT ? Kernel::Avx2 : Kernel::Scalar;

// Up to two rows removed and two added: out = in - removed + added, over
// `hidden` values. `out` may be `in`.
struct RowChanges {
    const std::int16_t* removed[2];
    const std::int16_t* added[2];
    unsigned removed_count = 0;
    unsigned added_count = 0;
};
void update_accumulator(Kernel kernel, std::int16_t* out, const std::int16_t* in, const RowChanges& rows,
                        std::uint32_t hidden);

// out += row, over `hidden` values (a full refresh adds the rows one by one).
void add_row(Kernel kernel, std::int16_t* out, const std::int16_t* row, std::uint32_t hidden);

// The output layer: the network's score in centipawns, from the side to
// move's point of view, for its accumulator `us` and the other side's
// `them`, with the weights of `bucket`. Not bounded.
[[nodiscard]] std::int64_t output(Kernel kernel, const Network& network, const std::int16_t* us,
                                  const std::int16_t* them, std::uint32_t bucket);

}  // namespace quillmere_engine::nnue
