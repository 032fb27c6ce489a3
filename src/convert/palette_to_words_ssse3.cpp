// The way back on x86 processors with SSSE3, sixteen entries at a time; and
// the one test for SSSE3 that both ways share.
#include "ssse3.hpp"

#ifdef PALCONV_SSSE3_KERNEL

#include "conversion.hpp"

#include <array>
#include <cpuid.h>
#include <tmmintrin.h>

namespace {

constexpr std::int8_t NONE = -128; // a shuffle index that yields zero

using byte_mask = std::array<std::int8_t, 16>;

// Which byte of the first and of the second of two input registers each of
// 16 output bytes takes; NONE from the register that does not hold it.
struct mask_pair {
    alignas(16) byte_mask from_first;
    alignas(16) byte_mask from_second;

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where to, and from where, as in a copy
    constexpr void take(int position, int source)
    {
        const auto index = static_cast<std::size_t>(position);
        from_first[index] = static_cast<std::int8_t>(source < 16 ? source : NONE);
        from_second[index] = static_cast<std::int8_t>(source >= 16 ? source - 16 : NONE);
    }
};

// For eight words: red and blue codes from the codes, green from the codes
// shifted up a nibble.
struct shuffle_masks {
    mask_pair red_blue;
    mask_pair green;
};

// `offset`: where the first of the eight entries starts in the first register.
constexpr shuffle_masks make_masks(int offset)
{
    shuffle_masks masks{};
    for (std::size_t byte = 0; byte < 16; ++byte) {
        masks.green.from_first.at(byte) = NONE;
        masks.green.from_second.at(byte) = NONE;
    }
    for (int word = 0; word < 8; ++word) {
        const int red = offset + 3 * word;
        masks.red_blue.take(2 * word, red);
        masks.red_blue.take(2 * word + 1, red + 2);
        masks.green.take(2 * word, red + 1);
    }
    return masks;
}

// Words 0-7 come from input bytes 0-23, held in registers 0 and 1; words
// 8-15 from bytes 24-47, which start 8 bytes into register 1.
constexpr shuffle_masks low_half = make_masks(0);
constexpr shuffle_masks high_half = make_masks(8);

// Two neighbouring input registers, which hold the entries of eight words.
struct register_pair {
    __m128i first;
    __m128i second;
};

__attribute__((target("ssse3"))) __m128i load(const byte_mask& mask)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data()));
}

// The midpoints between neighbouring levels. Each span of 16 values, one
// high nibble, holds at most one of them.
constexpr std::array<int, 7> MIDPOINTS = {16, 53, 90, 127, 168, 205, 238};

// For each high nibble: how many midpoints lie below its span, and the one
// within it, less 128 for a signed compare (the largest signed byte where
// there is none, which no byte lies above).
struct nibble_tables {
    alignas(16) byte_mask below;
    alignas(16) byte_mask within;
};

constexpr nibble_tables make_nibble_tables()
{
    nibble_tables tables{};
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        const int start = static_cast<int>(16 * nibble);
        int below = 0;
        int within = INT8_MAX;
        for (const int midpoint : MIDPOINTS) {
            below += midpoint < start ? 1 : 0;
            within = midpoint >= start && midpoint < start + 16 ? midpoint - 128 : within;
        }
        tables.below.at(nibble) = static_cast<std::int8_t>(below);
        tables.within.at(nibble) = static_cast<std::int8_t>(within);
    }
    return tables;
}

constexpr nibble_tables by_nibble = make_nibble_tables();

// Each byte's code, halved: the number of midpoints it lies above, the
// lower level winning a tie. The high nibble gives those below its span and
// the one within it; one compare settles that one.
__attribute__((target("ssse3"))) __m128i half_codes_of(__m128i bytes)
{
    const __m128i nibbles = _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
    const __m128i below = _mm_shuffle_epi8(load(by_nibble.below), nibbles);
    const __m128i within = _mm_shuffle_epi8(load(by_nibble.within), nibbles);
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(NONE)); // a signed compare of unsigned bytes
    return _mm_sub_epi8(below, _mm_cmpgt_epi8(flipped, within));
}

__attribute__((target("ssse3"))) __m128i gather(const mask_pair& masks, register_pair from)
{
    return _mm_or_si128(_mm_shuffle_epi8(from.first, load(masks.from_first)),
                        _mm_shuffle_epi8(from.second, load(masks.from_second)));
}

__attribute__((target("ssse3"))) __m128i eight_words(register_pair codes, const shuffle_masks& masks)
{
    // Each count is below 8, so a shift of the 16-bit lanes keeps it in its byte.
    const register_pair greens = {_mm_slli_epi16(codes.first, 4), _mm_slli_epi16(codes.second, 4)};
    const __m128i halves = _mm_or_si128(gather(masks.red_blue, codes), gather(masks.green, greens));
    return _mm_add_epi8(halves, halves);
}

// One CPUID leaf, not __builtin_cpu_supports: that asks every leaf the
// compiler knows of, and under a hypervisor each one traps, which cost a
// converter run a tenth of its start-up. SSSE3 needs no support from the
// system beyond the SSE state that every x86 system saves.
bool processor_has_ssse3() noexcept
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
}

} // namespace

const bool have_ssse3 = processor_has_ssse3();

__attribute__((target("ssse3"))) std::size_t
encode_entries_ssse3(const std::uint8_t* entries, std::size_t entry_count, std::uint8_t* words)
{
    constexpr std::size_t STEP = 16;
    std::size_t i = 0;
    for (; i + STEP <= entry_count; i += STEP) {
        const auto* source = reinterpret_cast<const __m128i*>(entries + ENTRY_SIZE * i);
        const __m128i low = half_codes_of(_mm_loadu_si128(source));
        const __m128i middle = half_codes_of(_mm_loadu_si128(source + 1));
        const __m128i high = half_codes_of(_mm_loadu_si128(source + 2));
        auto* out = reinterpret_cast<__m128i*>(words + WORD_SIZE * i);
        _mm_storeu_si128(out, eight_words({low, middle}, low_half));
        _mm_storeu_si128(out + 1, eight_words({middle, high}, high_half));
    }
    return i;
}

#endif
