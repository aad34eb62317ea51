#pragma once

// The position of the first of the highest scores in an array: the choice
// the move picker makes each time it hands out a move. With AVX-512 it
// takes sixteen scores at a time (the maximum of all, then the first lane
// that holds it); elsewhere one at a time. Both give the same position.

#include <cstdint>
#include <limits>

#if defined(__AVX512F__)
#include <immintrin.h>
#endif

namespace quillmere_engine::move_ordering {

// The first i in [0, size) with scores[i] the largest; 0 for an empty array.
[[nodiscard]] inline std::uint32_t first_best_scalar(const std::int32_t* scores, std::uint32_t size) {
    std::uint32_t best = 0;
    for (std::uint32_t i = 1; i < size; ++i) {
        if (scores[i] > scores[best]) {
            best = i;
        }
    }
    return best;
}

[[nodiscard]] inline std::uint32_t first_best(const std::int32_t* scores, std::uint32_t size) {
#if defined(__AVX512F__)
    const __m512i lowest = _mm512_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const auto lanes = [size](std::uint32_t i) {
        const std::uint32_t left = size - i;
        return static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
    };
    // Only intrinsics that name every input: the others leave a lane source
    // undefined, which GCC warns about in builds with little optimisation.
    constexpr __mmask16 ALL = 0xFFFF;
    __m512i top = lowest;
    for (std::uint32_t i = 0; i < size; i += 16) {
        top = _mm512_mask_max_epi32(top, ALL, top, _mm512_mask_loadu_epi32(lowest, lanes(i), scores + i));
    }
    // The largest of the sixteen: halves, then quarters, pairs, neighbours.
    const __m256i none = _mm256_setzero_si256();
    const __m256i half = _mm256_max_epi32(_mm512_mask_extracti64x4_epi64(none, 0xF, top, 0),
                                          _mm512_mask_extracti64x4_epi64(none, 0xF, top, 1));
    __m128i quarter = _mm_max_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    quarter = _mm_max_epi32(quarter, _mm_shuffle_epi32(quarter, 0x4E));
    quarter = _mm_max_epi32(quarter, _mm_shuffle_epi32(quarter, 0xB1));
    const __m512i best = _mm512_set1_epi32(_mm_cvtsi128_si32(quarter));
    for (std::uint32_t i = 0; i < size; i += 16) {
        const __mmask16 found = _mm512_mask_cmpeq_epi32_mask(lanes(i), _mm512_maskz_loadu_epi32(lanes(i), scores + i), best);
        if (found != 0) {
            return i + static_cast<std::uint32_t>(__builtin_ctz(found));
        }
    }
    return 0;
#else
    return first_best_scalar(scores, size);
#endif
}

}  // namespace quillmere_engine::move_ordering
