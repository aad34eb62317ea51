/*
 * Updates accumulators and evaluates the output layer with scalar, AVX2 or AVX-512 loops. Updates
 * go from update_accumulator, which turns the row counts into template arguments, to update_with,
 * which picks the kernel; scores go from output to output_sum, which picks kernel and activation.
 * A kernel that the build lacks, or whose registers do not divide the hidden size, falls through
 * to a narrower one. Since addition wraps, its order does not affect the result, which is what
 * keeps the kernels identical; a change to one loop must be made in the others too.
 */
#include "nnue/inference.hpp"

#include <algorithm>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace quillmere_engine::nnue {

namespace {

// 16-bit wrapping arithmetic, as the SIMD lanes have it.
constexpr std::int16_t wrap16(std::int32_t value) { return static_cast<std::int16_t>(value); }

// The row counts are template parameters, so the inner loops have fixed lengths. Each in[i] is
// read before out[i] is written, which is what lets out be in. An overflow on the way does no harm
// if the final value fits: 32767 + 1 wraps to -32768, and subtracting 1 gives 32767 again.
template <unsigned Removed, unsigned Added>
void update_scalar(std::int16_t* out, const std::int16_t* in, const RowChanges& rows, std::uint32_t hidden) {
    for (std::uint32_t i = 0; i < hidden; ++i) {
        std::int16_t value = in[i];
        for (unsigned r = 0; r < Removed; ++r) value = wrap16(value - rows.removed[r][i]);
        for (unsigned a = 0; a < Added; ++a) value = wrap16(value + rows.added[a][i]);
        out[i] = value;
    }
}

// The sum of the activated half times its weights, wrapping in 32 bits.
std::uint32_t half_sum_scalar(Activation activation, const std::int16_t* acc, const std::int16_t* weights,
                              std::uint32_t hidden) {
    // Unsigned, because signed overflow would be undefined while this wraps as the SIMD lanes do.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < hidden; ++i) {
        const std::int32_t v = std::clamp<std::int32_t>(acc[i], 0, QA);
        if (activation == Activation::SquaredClippedRelu) {
            // v * w first, in 16 bits (the weights are small enough), then
            // times v again in 32.
            const std::int16_t vw = wrap16(v * weights[i]);
            // For v = 10 and a weight of -50, vw is -500 and the sum gains -5000.
            sum += static_cast<std::uint32_t>(v * vw);
        } else {
            sum += static_cast<std::uint32_t>(v * weights[i]);
        }
    }
    return sum;
}

#if defined(__AVX2__)
// Values of 16 bits in a 256-bit register.
constexpr std::uint32_t LANES = 16;

// The loads and stores are the aligned kind, so out, in and every row must start on a 32-byte
// boundary. There is no tail loop: hidden must be a multiple of LANES, or the last step would run
// past the arrays.
template <unsigned Removed, unsigned Added>
void update_avx2(std::int16_t* out, const std::int16_t* in, const RowChanges& rows, std::uint32_t hidden) {
    for (std::uint32_t i = 0; i < hidden; i += LANES) {
        __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + i));
        for (unsigned r = 0; r < Removed; ++r) {
            value = _mm256_sub_epi16(value, _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.removed[r] + i)));
        }
        for (unsigned a = 0; a < Added; ++a) {
            value = _mm256_add_epi16(value, _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.added[a] + i)));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + i), value);
    }
}

// Two halves' products summed into two registers, for two chains of
// additions at once.
template <Activation A>
__m256i half_sum_avx2(const std::int16_t* acc, const std::int16_t* weights, std::uint32_t hidden, __m256i sum) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i qa = _mm256_set1_epi16(QA);
    const auto products = [&](std::uint32_t i) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(a, zero), qa);
        if constexpr (A == Activation::SquaredClippedRelu) {
            // mullo keeps the low 16 bits of v * w, as wrap16 does in the scalar loop. madd then
            // multiplies by v in 32 bits and adds neighbouring pairs, giving 8 sums from 16
            // values.
            return _mm256_madd_epi16(_mm256_mullo_epi16(v, w), v);
        } else {
            return _mm256_madd_epi16(v, w);
        }
    };
    __m256i other = _mm256_setzero_si256();
    std::uint32_t i = 0;
    // Takes 32 values a round. With hidden 48, one round covers 0..31 and the single block below
    // covers 32..47; as hidden is a multiple of 16, at most one block is ever left.
    for (; i + 2 * LANES <= hidden; i += 2 * LANES) {
        sum = _mm256_add_epi32(sum, products(i));
        other = _mm256_add_epi32(other, products(i + LANES));
    }
    if (i < hidden) {
        sum = _mm256_add_epi32(sum, products(i));
    }
    return _mm256_add_epi32(sum, other);
}

// Folds 8 lanes to 4 by adding the upper half to the lower, then to 2 by swapping 64-bit halves,
// then to 1 by swapping neighbours. The result is the lowest lane.
std::uint32_t horizontal_sum(__m256i sum) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(s));
}
#endif

#if defined(__AVX512BW__)
constexpr std::uint32_t WIDE_LANES = 32;

// As update_avx2, but with 64-byte alignment and a hidden size that is a multiple of 32;
// update_with checks the size before calling.
template <unsigned Removed, unsigned Added>
void update_avx512(std::int16_t* out, const std::int16_t* in, const RowChanges& rows, std::uint32_t hidden) {
    for (std::uint32_t i = 0; i < hidden; i += WIDE_LANES) {
        __m512i value = _mm512_load_si512(in + i);
        for (unsigned r = 0; r < Removed; ++r) value = _mm512_sub_epi16(value, _mm512_load_si512(rows.removed[r] + i));
        for (unsigned a = 0; a < Added; ++a) value = _mm512_add_epi16(value, _mm512_load_si512(rows.added[a] + i));
        _mm512_store_si512(out + i, value);
    }
}

// Adds to the sum passed in, so the second accumulator's half continues from the first's and one
// reduction at the end serves both.
template <Activation A>
__m512i half_sum_avx512(const std::int16_t* acc, const std::int16_t* weights, std::uint32_t hidden, __m512i sum) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i qa = _mm512_set1_epi16(QA);
    for (std::uint32_t i = 0; i < hidden; i += WIDE_LANES) {
        const __m512i v = _mm512_min_epi16(_mm512_max_epi16(_mm512_load_si512(acc + i), zero), qa);
        const __m512i w = _mm512_load_si512(weights + i);
        if constexpr (A == Activation::SquaredClippedRelu) {
            sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_mullo_epi16(v, w), v));
        } else {
            sum = _mm512_add_epi32(sum, _mm512_madd_epi16(v, w));
        }
    }
    return sum;
}
#endif

// Asking for Avx512 with hidden 48 leaves a remainder of 16, so the AVX2 loop runs instead. In a
// build without either instruction set, any kernel ends in the scalar loop.
template <unsigned Removed, unsigned Added>
void update_with(Kernel kernel, std::int16_t* out, const std::int16_t* in, const RowChanges& rows,
                 std::uint32_t hidden) {
#if defined(__AVX512BW__)
    if (kernel == Kernel::Avx512 && hidden % WIDE_LANES == 0) {
        update_avx512<Removed, Added>(out, in, rows, hidden);
        return;
    }
#endif
#if defined(__AVX2__)
    if (kernel != Kernel::Scalar) {
        update_avx2<Removed, Added>(out, in, rows, hidden);
        return;
    }
#endif
    (void)kernel;
    update_scalar<Removed, Added>(out, in, rows, hidden);
}

}  // namespace

void update_accumulator(Kernel kernel, std::int16_t* out, const std::int16_t* in, const RowChanges& rows,
                        std::uint32_t hidden) {
    // As added_count is at most 2, each pair of counts has its own number. A quiet move or plain
    // promotion (1 removed, 1 added) gives 4, a capture or en passant (2, 1) gives 7, and castling
    // (2, 2) gives 8.
    switch (rows.removed_count * 3 + rows.added_count) {
        case 0: update_with<0, 0>(kernel, out, in, rows, hidden); break;
        case 1: update_with<0, 1>(kernel, out, in, rows, hidden); break;
        case 3: update_with<1, 0>(kernel, out, in, rows, hidden); break;
        case 4: update_with<1, 1>(kernel, out, in, rows, hidden); break;
        case 7: update_with<2, 1>(kernel, out, in, rows, hidden); break;
        case 8: update_with<2, 2>(kernel, out, in, rows, hidden); break;
        // Left for here are (0, 2), (1, 2) and (2, 0). Once in has been copied to out, each step
        // works on out in place, so the case where out is in needs no copy.
        default: {
            // Rare shapes: one row at a time.
            if (out != in) update_with<0, 0>(kernel, out, in, rows, hidden);
            for (unsigned r = 0; r < rows.removed_count; ++r) {
                RowChanges one{{rows.removed[r], nullptr}, {nullptr, nullptr}, 1, 0};
                update_with<1, 0>(kernel, out, out, one, hidden);
            }
            for (unsigned a = 0; a < rows.added_count; ++a) {
                RowChanges one{{nullptr, nullptr}, {rows.added[a], nullptr}, 0, 1};
                update_with<0, 1>(kernel, out, out, one, hidden);
            }
        }
    }
}

// The shape is known here, so this goes past the switch straight to the one-row update, in place.
void add_row(Kernel kernel, std::int16_t* out, const std::int16_t* row, std::uint32_t hidden) {
    const RowChanges rows{{nullptr, nullptr}, {row, nullptr}, 0, 1};
    update_with<0, 1>(kernel, out, out, rows, hidden);
}

namespace {

// The output layer's sum of both halves, wrapped to 32 bits.
std::uint32_t output_sum(Kernel kernel, const Network& network, const std::int16_t* us, const std::int16_t* them,
                         const std::int16_t* weights) {
    // A bucket's weights are 2 * hidden long: the first half belongs to the side to move, the
    // second to the opponent. Swapping us and them would therefore change the score.
    const std::uint32_t hidden = network.hidden();
    const Activation activation = network.activation();
#if defined(__AVX512BW__)
    if (kernel == Kernel::Avx512 && hidden % WIDE_LANES == 0) {
        __m512i sum = _mm512_setzero_si512();
        if (activation == Activation::SquaredClippedRelu) {
            sum = half_sum_avx512<Activation::SquaredClippedRelu>(us, weights, hidden, sum);
            sum = half_sum_avx512<Activation::SquaredClippedRelu>(them, weights + hidden, hidden, sum);
        } else {
            sum = half_sum_avx512<Activation::ClippedRelu>(us, weights, hidden, sum);
            sum = half_sum_avx512<Activation::ClippedRelu>(them, weights + hidden, hidden, sum);
        }
        // Summed through memory: GCC 12's 512-bit reductions and extracts read
        // an undefined register that it warns about at low optimisation.
        alignas(64) std::uint32_t lanes[16];
        _mm512_store_si512(lanes, sum);
        std::uint32_t total = 0;
        for (const std::uint32_t lane : lanes) total += lane;
        return total;
    }
#endif
#if defined(__AVX2__)
    if (kernel != Kernel::Scalar) {
        __m256i sum = _mm256_setzero_si256();
        if (activation == Activation::SquaredClippedRelu) {
            sum = half_sum_avx2<Activation::SquaredClippedRelu>(us, weights, hidden, sum);
            sum = half_sum_avx2<Activation::SquaredClippedRelu>(them, weights + hidden, hidden, sum);
        } else {
            sum = half_sum_avx2<Activation::ClippedRelu>(us, weights, hidden, sum);
            sum = half_sum_avx2<Activation::ClippedRelu>(them, weights + hidden, hidden, sum);
        }
        return horizontal_sum(sum);
    }
#endif
    (void)kernel;
    return half_sum_scalar(activation, us, weights, hidden) +
           half_sum_scalar(activation, them, weights + hidden, hidden);
}

}  // namespace

std::int64_t output(Kernel kernel, const Network& network, const std::int16_t* us, const std::int16_t* them,
                    std::uint32_t bucket) {
    // Becomes signed only now, after all the wrapping additions are done.
    const auto sum = static_cast<std::int32_t>(output_sum(kernel, network, us, them, network.out_weights(bucket)));
    const std::int64_t bias = network.out_bias(bucket);
    // With the squared activation the sum carries the factor QA twice, once for each v, so one is
    // divided out before the bias is added; with the plain one it is already on the bias's scale.
    // The last division removes QA * QB. Working in 64 bits keeps raw * SCALE from overflowing,
    // and both divisions round toward zero.
    const std::int64_t raw =
        network.activation() == Activation::SquaredClippedRelu ? std::int64_t{sum / QA} + bias : sum + bias;
    return raw * SCALE / (std::int64_t{QA} * QB);
}

}  // namespace quillmere_engine::nnue
