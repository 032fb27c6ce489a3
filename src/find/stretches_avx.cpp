// The steps of stretches.cpp's portable loop, a group in each 64-bit lane:
// the next group's breaks are a load one group on, and the group before's
// starts are the lanes below, the lowest from the last step.
#include "stretches_avx.hpp"

#ifdef PALCONV_FIND_X86_KERNELS

#include <immintrin.h>

namespace find {

namespace {

#define PALCONV_AVX2 __attribute__((target("avx2")))
#define PALCONV_AVX512 __attribute__((target("avx512f")))

PALCONV_AVX2 __m256i load4(const word_bits* groups)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groups));
}

PALCONV_AVX2 void store4(word_bits* groups, __m256i bits)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(groups), bits);
}

PALCONV_AVX2 __m256i any_of(__m256i first, __m256i second, __m256i third)
{
    return _mm256_or_si256(_mm256_or_si256(first, second), third);
}

PALCONV_AVX2 __m256i starts4(__m256i breaks, __m256i next)
{
    const __m256i pairs = any_of(breaks, _mm256_srli_epi64(breaks, 2), _mm256_slli_epi64(next, 62));
    const __m256i next_pairs = _mm256_or_si256(next, _mm256_srli_epi64(next, 2));
    const __m256i fours = any_of(pairs, _mm256_srli_epi64(pairs, 4), _mm256_slli_epi64(next_pairs, 60));
    const __m256i broken = any_of(fours, _mm256_srli_epi64(breaks, 8), _mm256_slli_epi64(next, 56));
    return _mm256_xor_si256(broken, _mm256_set1_epi64x(-1));
}

PALCONV_AVX2 __m256i long_words4(__m256i starts, __m256i last)
{
    const __m256i twos = any_of(starts, _mm256_slli_epi64(starts, 2), _mm256_srli_epi64(last, 62));
    const __m256i last_twos = _mm256_or_si256(last, _mm256_slli_epi64(last, 2));
    const __m256i sixes = any_of(twos, _mm256_slli_epi64(twos, 4), _mm256_srli_epi64(last_twos, 60));
    return any_of(sixes, _mm256_slli_epi64(twos, 8), _mm256_srli_epi64(last_twos, 56));
}

PALCONV_AVX512 __m512i load8(const word_bits* groups)
{
    return _mm512_loadu_si512(groups);
}

PALCONV_AVX512 void store8(word_bits* groups, __m512i bits)
{
    _mm512_storeu_si512(groups, bits);
}

// With every lane's mask set, where GCC 12 warns of an unmasked form's
// undefined source, which the same instruction ignores.
constexpr __mmask8 EVERY_LANE = 0xFF;

PALCONV_AVX512 __m512i up8(__m512i bits, unsigned int step)
{
    return _mm512_maskz_slli_epi64(EVERY_LANE, bits, step);
}

PALCONV_AVX512 __m512i down8(__m512i bits, unsigned int step)
{
    return _mm512_maskz_srli_epi64(EVERY_LANE, bits, step);
}

// Of three, in one step: 0xFE is their truth table's or, 0x01 its not.
PALCONV_AVX512 __m512i any_of(__m512i first, __m512i second, __m512i third)
{
    return _mm512_ternarylogic_epi64(first, second, third, 0xFE);
}

PALCONV_AVX512 __m512i none_of(__m512i first, __m512i second, __m512i third)
{
    return _mm512_ternarylogic_epi64(first, second, third, 0x01);
}

PALCONV_AVX512 __m512i starts8(__m512i breaks, __m512i next)
{
    const __m512i pairs = any_of(breaks, down8(breaks, 2), up8(next, 62));
    const __m512i next_pairs = _mm512_or_si512(next, down8(next, 2));
    const __m512i fours = any_of(pairs, down8(pairs, 4), up8(next_pairs, 60));
    return none_of(fours, down8(breaks, 8), up8(next, 56));
}

PALCONV_AVX512 __m512i long_words8(__m512i starts, __m512i last)
{
    const __m512i twos = any_of(starts, up8(starts, 2), down8(last, 62));
    const __m512i last_twos = _mm512_or_si512(last, up8(last, 2));
    const __m512i sixes = any_of(twos, up8(twos, 4), down8(last_twos, 60));
    return any_of(sixes, up8(twos, 8), down8(last_twos, 56));
}

} // namespace

PALCONV_AVX2 std::size_t mark_stretches_avx2(const word_bits* breaks, std::size_t groups,
                                             const stretch_marks& marks)
{
    // Each lane to the next, the highest to the lowest.
    constexpr int TURN_UP = _MM_SHUFFLE(2, 1, 0, 3);
    const stretch_marks into = marks; // its pointers held apart from what the stores change
    __m256i turned = _mm256_set1_epi64x(static_cast<long long>(into.starts[0]));
    word_bits live = 0; // of the groups since the last word of marks.live
    std::size_t k = 0;
    for (; k + 4 <= groups; k += 4) {
        const __m256i here = load4(breaks + k);
        const __m256i starts = starts4(here, load4(breaks + k + 1));
        const __m256i turned_here = _mm256_permute4x64_epi64(starts, TURN_UP);
        const __m256i words = long_words4(starts, _mm256_blend_epi32(turned_here, turned, 0x03));
        store4(into.starts + k + 1, starts);
        store4(into.long_words + k + 1, words);
        store4(into.goes_on + k + 1, _mm256_andnot_si256(here, words));
        const __m256i none = _mm256_cmpeq_epi64(words, _mm256_setzero_si256());
        const auto empty = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(none)));
        live |= word_bits{~empty & 0xFU} << (k % BITS);
        if ((k + 4) % BITS == 0) {
            marks.live[k / BITS] |= live;
            live = 0;
        }
        turned = turned_here;
    }
    if (k % BITS != 0) {
        marks.live[k / BITS] |= live;
    }
    return k;
}

PALCONV_AVX512 std::size_t mark_stretches_avx512(const word_bits* breaks, std::size_t groups,
                                                 const stretch_marks& marks)
{
    const stretch_marks into = marks; // its pointers held apart from what the stores change
    __m512i before = _mm512_set1_epi64(static_cast<long long>(into.starts[0]));
    word_bits live = 0; // of the groups since the last word of marks.live
    std::size_t k = 0;
    for (; k + 8 <= groups; k += 8) {
        const __m512i here = load8(breaks + k);
        const __m512i starts = starts8(here, load8(breaks + k + 1));
        const __m512i words = long_words8(starts, _mm512_maskz_alignr_epi64(EVERY_LANE, starts, before, 7));
        store8(into.starts + k + 1, starts);
        store8(into.long_words + k + 1, words);
        store8(into.goes_on + k + 1, _mm512_maskz_andnot_epi64(EVERY_LANE, here, words));
        live |= word_bits{_mm512_test_epi64_mask(words, words)} << (k % BITS);
        if ((k + 8) % BITS == 0) {
            marks.live[k / BITS] |= live;
            live = 0;
        }
        before = starts;
    }
    if (k % BITS != 0) {
        marks.live[k / BITS] |= live;
    }
    return k;
}

} // namespace find

#endif
