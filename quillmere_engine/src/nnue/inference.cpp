#include "nnue/inference.hpp"

#include <algorithm>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace quillmere_engine::nnue {

namespace {

// 16-bit wrapping arithmetic, as the SIMD lanes have it.
constexpr std::int16_t wrap16(std::int32_t value) { return static_cast<std::int16_t>(value); }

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
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < hidden; ++i) {
        const std::int32_t v = std::clamp<std::int32_t>(acc[i], 0, QA);
        if (activation == Activation::SquaredClippedRelu) {
            // v * w first, in 16 bits (the weights are small enough), then
            // times v again in 32.
            const std::int16_t vw = wrap16(v * weights[i]);
            sum += static_cast<std::uint32_t>(v * vw);
        } else {
            sum += static_cast<std::uint32_t>(v * weights[i]);
        }
    }
    return sum;
}

#if defined(__AVX2__)
constexpr std::uint32_t LANES = 16;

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

__m256i half_sum_avx2(Activation activation, const std::int16_t* acc, const std::int16_t* weights,
                      std::uint32_t hidden, __m256i sum) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i qa = _mm256_set1_epi16(QA);
    for (std::uint32_t i = 0; i < hidden; i += LANES) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(a, zero), qa);
        const __m256i products = activation == Activation::SquaredClippedRelu
                                     ? _mm256_madd_epi16(_mm256_mullo_epi16(v, w), v)
                                     : _mm256_madd_epi16(v, w);
        sum = _mm256_add_epi32(sum, products);
    }
    return sum;
}

std::uint32_t horizontal_sum(__m256i sum) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(s));
}
#endif

template <unsigned Removed, unsigned Added>
void update_with(Kernel kernel, std::int16_t* out, const std::int16_t* in, const RowChanges& rows,
                 std::uint32_t hidden) {
#if defined(__AVX2__)
    if (kernel == Kernel::Avx2) {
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
    switch (rows.removed_count * 3 + rows.added_count) {
        case 0: update_with<0, 0>(kernel, out, in, rows, hidden); break;
        case 1: update_with<0, 1>(kernel, out, in, rows, hidden); break;
        case 3: update_with<1, 0>(kernel, out, in, rows, hidden); break;
        case 4: update_with<1, 1>(kernel, out, in, rows, hidden); break;
        case 7: update_with<2, 1>(kernel, out, in, rows, hidden); break;
        case 8: update_with<2, 2>(kernel, out, in, rows, hidden); break;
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

void add_row(Kernel kernel, std::int16_t* out, const std::int16_t* row, std::uint32_t hidden) {
    const RowChanges rows{{nullptr, nullptr}, {row, nullptr}, 0, 1};
    update_with<0, 1>(kernel, out, out, rows, hidden);
}

std::int64_t output(Kernel kernel, const Network& network, const std::int16_t* us, const std::int16_t* them,
                    std::uint32_t bucket) {
    const std::uint32_t hidden = network.hidden();
    const std::int16_t* weights = network.out_weights(bucket);
    const Activation activation = network.activation();
    std::uint32_t wrapped = 0;
#if defined(__AVX2__)
    if (kernel == Kernel::Avx2) {
        __m256i sum = _mm256_setzero_si256();
        sum = half_sum_avx2(activation, us, weights, hidden, sum);
        sum = half_sum_avx2(activation, them, weights + hidden, hidden, sum);
        wrapped = horizontal_sum(sum);
    }
#endif
    if (kernel == Kernel::Scalar || !AVX2_BUILT) {
        wrapped = half_sum_scalar(activation, us, weights, hidden) +
                  half_sum_scalar(activation, them, weights + hidden, hidden);
    }
    const auto sum = static_cast<std::int32_t>(wrapped);
    const std::int64_t bias = network.out_bias(bucket);
    const std::int64_t raw = activation == Activation::SquaredClippedRelu ? std::int64_t{sum / QA} + bias : sum + bias;
    return raw * SCALE / (std::int64_t{QA} * QB);
}

}  // namespace quillmere_engine::nnue
