// Files of the data a scan meets, mixed, for the tests that hold the
// scan's and the searches' filters to following every word: palettes and
// what looks like them, in pieces of every length, across the blocks a
// file is read in.
#ifndef PALCONV_TESTS_FIND_MIXED_DATA_HPP
#define PALCONV_TESTS_FIND_MIXED_DATA_HPP

#include "../convert/random_bytes.hpp"
#include "find_fixture.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mixed {

// `count` words that take `colours` colours in turn, with their odd codes
// now and then, so that no word comes three times in a row.
inline std::vector<std::uint16_t> few_colours(std::mt19937& random, std::size_t count, std::size_t colours)
{
    std::vector<std::uint16_t> words;
    const auto top = static_cast<std::uint16_t>(random() % 16 << 12U);
    for (std::size_t i = 0; i < count; ++i) {
        const auto colour = static_cast<std::uint16_t>((i / 2 % colours) * 0x222U + (i % 2) * 0x111U);
        words.push_back(static_cast<std::uint16_t>(top | colour));
    }
    return words;
}

// A table of small numbers: rising, a curve, or counting.
inline std::vector<std::uint16_t> numbers(std::mt19937& random, std::size_t count)
{
    std::vector<std::uint16_t> words;
    const auto kind = static_cast<unsigned>(random() % 3);
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<unsigned>(i);
        words.push_back(static_cast<std::uint16_t>(kind == 0   ? 0x100 + 37 * step
                                                   : kind == 1 ? 0x800 + (step * step * 7) % 900
                                                               : step % 40));
    }
    return words;
}

inline std::vector<std::uint16_t> palette(std::mt19937& random, std::size_t count)
{
    std::vector<std::uint16_t> words;
    const auto top = static_cast<std::uint16_t>(random() % 4 == 0 ? random() % 16 << 12U : 0);
    for (std::size_t i = 0; i < count; ++i) {
        words.push_back(
            static_cast<std::uint16_t>(top | (random() & 0x0EEEU) | (random() % 3 == 0 ? 0x111 : 0)));
    }
    return words;
}

// Tiles of 4-bit pixels on a clear background, or ASCII text.
inline std::string tiles_or_text(std::mt19937& random, std::size_t count)
{
    std::string bytes;
    const bool text = random() % 2 == 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto pick = static_cast<unsigned>(random());
        bytes += text ? static_cast<char>(pick % 5 == 0 ? ' ' : 'a' + pick % 26)
                      : static_cast<char>(pick % 3 == 0 ? (pick >> 4U) % 256 : 0);
    }
    return bytes;
}

// About `size` bytes of pieces of every kind, the same from one seed.
inline std::string file(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        const std::size_t length = 1 + random() % (random() % 4 == 0 ? 3000 : 90);
        switch (random() % 7) {
        case 0:
            bytes += random_bytes(length, static_cast<unsigned>(random()));
            break;
        case 1:
            bytes += std::string(length, random() % 2 == 0 ? '\0' : '\xff');
            break;
        case 2:
            bytes += bytes_of(few_colours(random, length / 2, 1 + random() % 6));
            break;
        case 3:
            bytes += bytes_of(numbers(random, length / 2));
            break;
        case 4:
            bytes += bytes_of(palette(random, 4 + random() % 64));
            break;
        case 5:
            bytes += tiles_or_text(random, length);
            break;
        default:
            bytes += bytes_of(disguised(SIXTEEN, random() % 2 == 0 ? 0 : 0x101, 0));
            break;
        }
    }
    return bytes;
}

} // namespace mixed

#endif
