// A word's red level is bits 1-3 of its low byte, its green bits 5-7, its
// blue bits 1-3 of its high byte: the blue and green levels give the byte
// of the table, six bits of index, and the red level the bit of that byte.
#include "wanted_avx.hpp"

#ifdef PALCONV_FIND_X86_KERNELS

#include <array>
#include <immintrin.h>

namespace find {

namespace {

// The bit of the red level of each low byte's low four bits, or six bits.
constexpr std::array<std::uint8_t, 64> make_red_bits()
{
    std::array<std::uint8_t, 64> bits{};
    for (std::size_t low = 0; low < bits.size(); ++low) {
        bits.at(low) = static_cast<std::uint8_t>(1U << (low >> 1U & 7U));
    }
    return bits;
}

alignas(64) constexpr std::array<std::uint8_t, 64> RED_BITS = make_red_bits();

__attribute__((target("avx2"))) __m256i load32(const std::uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2"))) __m256i broadcast32(std::uint8_t byte)
{
    return _mm256_set1_epi8(static_cast<char>(byte));
}

// A quarter of a 64-byte table in both 128-bit lanes, where a shuffle
// looks it up.
__attribute__((target("avx2"))) __m256i quarter(const std::uint8_t* table, std::size_t which)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * which)));
}

// The tables as registers, loaded once for a block.
struct quarters {
    __m256i first;
    __m256i second;
    __m256i third;
    __m256i fourth;
    __m256i red_bits;
};

// Thirty-two words' marks. A shuffle looks up bits 0-3 of an index; bit 4,
// shifted to the top of its byte, chooses between two quarters, bit 5
// between two pairs of them. Each 16-bit shift moves bits of one byte to
// the other only where a mask or the byte's top bit leaves them.
__attribute__((target("avx2"))) word_bits marks_avx2(const std::uint8_t* bytes, const quarters& tables)
{
    const __m256i low = load32(bytes);
    const __m256i high = load32(bytes + 1);
    const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(high, 2), broadcast32(0x38)),
                                          _mm256_and_si256(_mm256_srli_epi16(low, 5), broadcast32(0x07)));
    const __m256i by_bit_4 = _mm256_slli_epi16(index, 3);
    const __m256i low_pair = _mm256_blendv_epi8(_mm256_shuffle_epi8(tables.first, index),
                                                _mm256_shuffle_epi8(tables.second, index), by_bit_4);
    const __m256i high_pair = _mm256_blendv_epi8(_mm256_shuffle_epi8(tables.third, index),
                                                 _mm256_shuffle_epi8(tables.fourth, index), by_bit_4);
    const __m256i picked = _mm256_blendv_epi8(low_pair, high_pair, _mm256_slli_epi16(index, 2));
    const __m256i red = _mm256_shuffle_epi8(tables.red_bits, _mm256_and_si256(low, broadcast32(0x0F)));
    const __m256i missed = _mm256_cmpeq_epi8(_mm256_and_si256(picked, red), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(missed));
}

#define PALCONV_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

PALCONV_AVX512VBMI __m512i load64(const std::uint8_t* bytes)
{
    return _mm512_loadu_si512(bytes);
}

// The byte of `table` at the low six bits of each byte of `index`; the
// unmasked form leaves GCC seeing an undefined register as unset.
PALCONV_AVX512VBMI __m512i look_up(__m512i index, __m512i table)
{
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, table);
}

// Sixty-four words' marks: a byte permute looks up the low six bits of
// each index, so the table is looked up whole, and the red bit by the low
// byte as it is.
PALCONV_AVX512VBMI word_bits marks_avx512(const std::uint8_t* bytes, __m512i table, __m512i red_bits)
{
    const __m512i low = load64(bytes);
    const __m512i high = load64(bytes + 1);
    constexpr int BLUE_ELSE_GREEN = 0xCA; // a ? b : c, bit by bit
    const __m512i index = _mm512_ternarylogic_epi32(_mm512_set1_epi8(0x38), _mm512_slli_epi16(high, 2),
                                                    _mm512_srli_epi16(low, 5), BLUE_ELSE_GREEN);
    const __m512i picked = look_up(index, table);
    return _mm512_test_epi8_mask(picked, look_up(low, red_bits));
}

} // namespace

__attribute__((target("avx2"))) void mark_wanted_avx2(const std::uint8_t* bytes, std::size_t held,
                                                      const std::uint8_t* by_blue_green, word_bits* marks,
                                                      std::size_t groups)
{
    const quarters tables = {quarter(by_blue_green, 0), quarter(by_blue_green, 1), quarter(by_blue_green, 2),
                             quarter(by_blue_green, 3), quarter(RED_BITS.data(), 0)};
    const std::size_t whole = whole_wanted_groups(held, groups);
    for (std::size_t k = 0; k < whole; ++k) {
        const std::uint8_t* from = bytes + BITS * k;
        marks[k] = marks_avx2(from, tables) | marks_avx2(from + 32, tables) << 32U;
    }
}

PALCONV_AVX512VBMI void mark_wanted_avx512(const std::uint8_t* bytes, std::size_t held,
                                           const std::uint8_t* by_blue_green, word_bits* marks,
                                           std::size_t groups)
{
    const __m512i table = load64(by_blue_green);
    const __m512i red_bits = load64(RED_BITS.data());
    const std::size_t whole = whole_wanted_groups(held, groups);
    for (std::size_t k = 0; k < whole; ++k) {
        marks[k] = marks_avx512(bytes + BITS * k, table, red_bits);
    }
}

} // namespace find

#endif
