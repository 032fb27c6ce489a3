// A word's bits 12-15 are its high byte's high nibble; its colour, bits
// 1-3, 5-7 and 9-11, those of its low byte and its high byte: so each mark
// is of the bytes at i and i + 2, and at i + 1 and i + 3.
#include "tops_avx.hpp"

#ifdef PALCONV_FIND_X86_KERNELS

#include <immintrin.h>

namespace find {

namespace {

__attribute__((target("avx2"))) __m256i load32(const std::uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2"))) __m256i broadcast32(std::uint8_t byte)
{
    return _mm256_set1_epi8(static_cast<char>(byte));
}

// A bit for each of 32 bytes: whether its high nibble is not 0, which a
// saturating add of 0x70 carries into its top bit.
__attribute__((target("avx2"))) word_bits high_nibbles_avx2(__m256i bytes)
{
    const __m256i topped = _mm256_adds_epu8(bytes, broadcast32(0x70));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(topped));
}

// A bit for each of 32 words from `bytes`: whether it and the word two on
// differ in their colour.
__attribute__((target("avx2"))) word_bits colours_differ_avx2(const std::uint8_t* bytes)
{
    const __m256i lows =
        _mm256_and_si256(_mm256_xor_si256(load32(bytes), load32(bytes + 2)), broadcast32(LOW_COLOUR_BITS));
    const __m256i highs = _mm256_and_si256(_mm256_xor_si256(load32(bytes + 1), load32(bytes + 3)),
                                           broadcast32(HIGH_COLOUR_BITS));
    const __m256i same = _mm256_cmpeq_epi8(_mm256_or_si256(lows, highs), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(same));
}

__attribute__((target("avx512bw"))) __m512i load64(const std::uint8_t* bytes)
{
    return _mm512_loadu_si512(bytes);
}

__attribute__((target("avx512bw"))) word_bits any_of_avx512(__m512i bytes, std::uint8_t mask)
{
    return _mm512_test_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(mask)));
}

} // namespace

__attribute__((target("avx2"))) void mark_breaks_avx2(const std::uint8_t* bytes, std::size_t held,
                                                      word_bits* breaks, std::size_t groups)
{
    const std::size_t whole = whole_groups(held, groups);
    for (std::size_t k = 0; k < whole; ++k) {
        const std::uint8_t* from = bytes + BITS * k + 1;
        const word_bits low = high_nibbles_avx2(_mm256_xor_si256(load32(from), load32(from + 2)));
        const word_bits high = high_nibbles_avx2(_mm256_xor_si256(load32(from + 32), load32(from + 34)));
        breaks[k] = low | high << 32U;
    }
}

__attribute__((target("avx512bw"))) void mark_breaks_avx512(const std::uint8_t* bytes, std::size_t held,
                                                            word_bits* breaks, std::size_t groups)
{
    const std::size_t whole = whole_groups(held, groups);
    for (std::size_t k = 0; k < whole; ++k) {
        const std::uint8_t* from = bytes + BITS * k + 1;
        breaks[k] = any_of_avx512(_mm512_xor_si512(load64(from), load64(from + 2)), TOP_BITS);
    }
}

__attribute__((target("avx2"))) word_bits colour_changes_avx2(const std::uint8_t* bytes)
{
    return colours_differ_avx2(bytes) | colours_differ_avx2(bytes + 32) << 32U;
}

__attribute__((target("avx512bw"))) word_bits colour_changes_avx512(const std::uint8_t* bytes)
{
    const __m512i lows = _mm512_xor_si512(load64(bytes), load64(bytes + 2));
    const __m512i highs = _mm512_xor_si512(load64(bytes + 1), load64(bytes + 3));
    return any_of_avx512(lows, LOW_COLOUR_BITS) | any_of_avx512(highs, HIGH_COLOUR_BITS);
}

} // namespace find

#endif
