#include "wanted.hpp"

#include "colours.hpp"
#include "ssse3.hpp"
#include "wanted_avx.hpp"
#include "words.hpp"

#include <algorithm>

#ifdef PALCONV_SSSE3_KERNEL
#include <tmmintrin.h>
#endif

namespace find {

namespace {

// A group's marks one word at a time, `held` bytes from its first.
word_bits marks_one_by_one(const std::array<bool, 1U << 12U>& by_low_bits, const std::uint8_t* bytes,
                           std::size_t held)
{
    word_bits marks = 0;
    for (std::size_t i = 0; i < BITS && i + 1 < held; ++i) {
        if (by_low_bits[word_at(bytes, i) & 0xFFFU]) {
            marks |= word_bits{1} << i;
        }
    }
    return marks;
}

#ifdef PALCONV_SSSE3_KERNEL
// The levels of a byte's two codes, or of one, three bits each.
__attribute__((target("ssse3"))) __m128i level(__m128i bytes, int shift)
{
    // A 16-bit shift brings bits of the next byte down only above bit 2.
    return _mm_and_si128(_mm_srli_epi16(bytes, shift), _mm_set1_epi8(7));
}

// The byte of the table for each of sixteen words: its quarter, then the
// entry within the quarter.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the quarter, then within it, as the table is laid out
__attribute__((target("ssse3"))) __m128i pick(const std::uint8_t* by_blue_green, __m128i quarter,
                                              __m128i entry)
{
    __m128i picked = _mm_setzero_si128();
    for (std::size_t which = 0; which < 4; ++which) {
        const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(by_blue_green + 16 * which));
        const __m128i here = _mm_cmpeq_epi8(quarter, _mm_set1_epi8(static_cast<char>(which)));
        picked = _mm_or_si128(picked, _mm_and_si128(here, _mm_shuffle_epi8(table, entry)));
    }
    return picked;
}

// Sixty-four words' marks: each word's blue and green levels pick a byte
// of the table, its red level a bit of it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the words, then the table, as mark() has them
__attribute__((target("ssse3"))) word_bits group_marks_ssse3(const std::uint8_t* bytes,
                                                             const std::uint8_t* by_blue_green)
{
    const __m128i red_bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i one = _mm_set1_epi8(1);
    word_bits marks = 0;
    for (std::size_t sixteenth = 0; sixteenth < BITS / 16; ++sixteenth) {
        const std::uint8_t* from = bytes + 16 * sixteenth;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
        const __m128i blue = level(high, 1);
        // Within a quarter of the table: the low bit of blue, then green.
        const __m128i entry = _mm_or_si128(level(low, 5), _mm_slli_epi16(_mm_and_si128(blue, one), 3));
        const __m128i quarter = _mm_and_si128(_mm_srli_epi16(blue, 1), _mm_set1_epi8(3));
        const __m128i picked = pick(by_blue_green, quarter, entry);
        const __m128i red = _mm_shuffle_epi8(red_bits, level(low, 1));
        const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(picked, red), red);
        marks |= word_bits{static_cast<unsigned>(_mm_movemask_epi8(hit))} << (16 * sixteenth);
    }
    return marks;
}
#endif

} // namespace

wanted_colours::wanted_colours(const colour_set& wanted)
{
    for (std::size_t low = 0; low < by_low_bits_.size(); ++low) {
        by_low_bits_[low] = wanted.test(colour_key(static_cast<std::uint16_t>(low)));
    }
    for (std::size_t key = 0; key < COLOUR_KEYS; ++key) {
        if (wanted.test(key)) {
            by_blue_green_[key >> 3U] =
                static_cast<std::uint8_t>(by_blue_green_[key >> 3U] | 1U << (key & 7U));
        }
    }
}

bool wanted_colours::marks_by(kernel way)
{
    const vector_support here = processor_vectors();
    switch (way) {
    case kernel::portable:
        return true;
    case kernel::sse:
#ifdef PALCONV_SSSE3_KERNEL
        return have_ssse3;
#else
        return false;
#endif
    case kernel::avx2:
        return here.avx2;
    case kernel::avx512:
        return here.avx512vbmi;
    }
    return false;
}

void wanted_colours::mark_by(kernel way, const std::uint8_t* bytes, std::size_t held, word_bits* marks,
                             std::size_t groups) const
{
    std::size_t from = 0; // the first group that the portable loop marks
    switch (way) {
#ifdef PALCONV_SSSE3_KERNEL
    case kernel::sse:
        from = whole_wanted_groups(held, groups);
        for (std::size_t k = 0; k < from; ++k) {
            marks[k] = group_marks_ssse3(bytes + BITS * k, by_blue_green_.data());
        }
        break;
#endif
#ifdef PALCONV_FIND_X86_KERNELS
    case kernel::avx2:
        mark_wanted_avx2(bytes, held, by_blue_green_.data(), marks, groups);
        from = whole_wanted_groups(held, groups);
        break;
    case kernel::avx512:
        mark_wanted_avx512(bytes, held, by_blue_green_.data(), marks, groups);
        from = whole_wanted_groups(held, groups);
        break;
#endif
    default:
        break;
    }
    for (std::size_t k = from; k < groups; ++k) {
        const std::size_t first = std::min(held, BITS * k); // groups past the bytes held have no words
        marks[k] = marks_one_by_one(by_low_bits_, bytes + first, held - first);
    }
}

void wanted_colours::mark(const std::uint8_t* bytes, std::size_t held, word_bits* marks,
                          std::size_t groups) const
{
    mark_by(widest_allowed(marks_by), bytes, held, marks, groups);
}

} // namespace find
