#include "tops.hpp"

#include "tops_avx.hpp"

#include <algorithm>

#if defined(__SSE2__) && !defined(PALCONV_PORTABLE_ONLY)
#define PALCONV_FIND_SSE2 1
#include <emmintrin.h>
#endif

namespace find {

namespace {

// Whether the words at byte i and two bytes on differ under `low` in their
// low bytes or `high` in their high bytes, one byte at a time, `held`
// bytes from the first; past them, every word differs.
word_bits differ_one_by_one(const std::uint8_t* bytes, std::size_t held, std::uint8_t low, std::uint8_t high)
{
    word_bits differ = 0;
    for (std::size_t i = 0; i < BITS; ++i) {
        if (i + 3 >= held || ((bytes[i] ^ bytes[i + 2]) & low) != 0 ||
            ((bytes[i + 1] ^ bytes[i + 3]) & high) != 0) {
            differ |= word_bits{1} << i;
        }
    }
    return differ;
}

// Eight bytes as a number, the first lowest, on any processor.
std::uint64_t little_end_first(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

// A bit for each of the eight bytes of `bytes`, the first lowest: whether
// it has any of the bits of `mask`.
word_bits any_of(std::uint64_t bytes, std::uint8_t mask)
{
    constexpr std::uint64_t ONES = 0x0101010101010101U;
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7FU;
    const std::uint64_t masked = bytes & ONES * mask;
    // Bit 7 of each byte: set where the byte is not 0; no carry leaves it.
    const std::uint64_t high = (((masked & LOW_SEVEN) + LOW_SEVEN) | masked) >> 7U & ONES;
    // Each byte's flag to bit 49 + its index: no two products meet.
    return high * 0x0002040810204081U >> 49U & 0xFFU;
}

// The same as differ_one_by_one for a whole group, eight bytes at a time.
word_bits differ_portable(const std::uint8_t* bytes, std::uint8_t low, std::uint8_t high)
{
    word_bits differ = 0;
    for (std::size_t eighth = 0; eighth < BITS / 8; ++eighth) {
        const std::uint8_t* from = bytes + 8 * eighth;
        const std::uint64_t lows = little_end_first(from) ^ little_end_first(from + 2);
        const std::uint64_t highs = little_end_first(from + 1) ^ little_end_first(from + 3);
        differ |= (any_of(lows, low) | any_of(highs, high)) << (8 * eighth);
    }
    return differ;
}

#ifdef PALCONV_FIND_SSE2
__m128i load(const std::uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// A bit for each of 16 bytes: whether it has none of the bits of `mask`.
word_bits none_of(__m128i bytes, std::uint8_t mask)
{
    const __m128i masked = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(masked, _mm_setzero_si128())));
}

// The same with SSE2, sixteen words at a time: a mask of 0 needs no load.
word_bits differ_sse2(const std::uint8_t* bytes, std::uint8_t low, std::uint8_t high)
{
    word_bits same = 0;
    for (std::size_t sixteenth = 0; sixteenth < BITS / 16; ++sixteenth) {
        const std::uint8_t* from = bytes + 16 * sixteenth;
        word_bits alike = none_of(_mm_xor_si128(load(from + 1), load(from + 3)), high);
        if (low != 0) {
            alike &= none_of(_mm_xor_si128(load(from), load(from + 2)), low);
        }
        same |= alike << (16 * sixteenth);
    }
    return ~same;
}
#endif

template <word_bits (*Group)(const std::uint8_t*, std::uint8_t, std::uint8_t)>
word_bits differ_with(const std::uint8_t* bytes, std::size_t held, std::uint8_t low, std::uint8_t high)
{
    return TOPS_READS <= held ? Group(bytes, low, high) : differ_one_by_one(bytes, held, low, high);
}

// Marks groups `from` to `groups` group by group.
template <word_bits (*Group)(const std::uint8_t*, std::uint8_t, std::uint8_t)>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the first group, then the end, as in a loop
void mark_breaks_with(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t from,
                      std::size_t groups)
{
    for (std::size_t k = from; k < groups; ++k) {
        const std::size_t first = std::min(held, BITS * k); // groups past the bytes held have no words
        breaks[k] = differ_with<Group>(bytes + first, held - first, 0, TOP_BITS);
    }
}

#ifdef PALCONV_FIND_SSE2
constexpr auto differ_narrow = differ_sse2;
#else
constexpr auto differ_narrow = differ_portable;
#endif

} // namespace

bool marks_tops_by(kernel way)
{
    const vector_support here = processor_vectors();
    switch (way) {
    case kernel::portable:
        return true;
    case kernel::sse:
        return differ_narrow != differ_portable;
    case kernel::avx2:
        return here.avx2;
    case kernel::avx512:
        return here.avx512bw;
    }
    return false;
}

kernel widest_tops_kernel()
{
    return widest_allowed(marks_tops_by);
}

void mark_breaks_by(kernel way, const std::uint8_t* bytes, std::size_t held, word_bits* breaks,
                    std::size_t groups)
{
    switch (way) {
    case kernel::portable:
        return mark_breaks_with<differ_portable>(bytes, held, breaks, 0, groups);
#ifdef PALCONV_FIND_X86_KERNELS
    case kernel::avx2:
        mark_breaks_avx2(bytes, held, breaks, groups);
        return mark_breaks_with<differ_narrow>(bytes, held, breaks, whole_groups(held, groups), groups);
    case kernel::avx512:
        mark_breaks_avx512(bytes, held, breaks, groups);
        return mark_breaks_with<differ_narrow>(bytes, held, breaks, whole_groups(held, groups), groups);
#endif
    default:
        return mark_breaks_with<differ_narrow>(bytes, held, breaks, 0, groups);
    }
}

void mark_breaks(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups)
{
    mark_breaks_by(widest_tops_kernel(), bytes, held, breaks, groups);
}

word_bits colour_changes_by(kernel way, const std::uint8_t* bytes, std::size_t held)
{
    switch (way) {
    case kernel::portable:
        return differ_with<differ_portable>(bytes, held, LOW_COLOUR_BITS, HIGH_COLOUR_BITS);
#ifdef PALCONV_FIND_X86_KERNELS
    case kernel::avx2:
        return TOPS_READS <= held ? colour_changes_avx2(bytes)
                                  : differ_one_by_one(bytes, held, LOW_COLOUR_BITS, HIGH_COLOUR_BITS);
    case kernel::avx512:
        return TOPS_READS <= held ? colour_changes_avx512(bytes)
                                  : differ_one_by_one(bytes, held, LOW_COLOUR_BITS, HIGH_COLOUR_BITS);
#endif
    default:
        return differ_with<differ_narrow>(bytes, held, LOW_COLOUR_BITS, HIGH_COLOUR_BITS);
    }
}

word_bits colour_changes(const std::uint8_t* bytes, std::size_t held)
{
    return colour_changes_by(widest_tops_kernel(), bytes, held);
}

} // namespace find
