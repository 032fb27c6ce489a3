// Files of colour words for the finder's tests, built from words.
#ifndef PALCONV_TESTS_FIND_FIND_FIXTURE_HPP
#define PALCONV_TESTS_FIND_FIND_FIXTURE_HPP

#include <cstdint>
#include <string>
#include <vector>

// Sixteen colours as a converter stores them: black first, a ramp of reds,
// then colours of every field, all codes even.
inline const std::vector<std::uint16_t> SIXTEEN = {
    0x000, 0x002, 0x004, 0x006, 0x008, 0x00a, 0x00c, 0x00e,
    0x0e0, 0xe00, 0x0ee, 0xe0e, 0xee0, 0x246, 0x8ac, 0xeee,
};

inline std::string bytes_of(const std::vector<std::uint16_t>& words)
{
    std::string bytes;
    for (const std::uint16_t word : words) {
        bytes += static_cast<char>(word & 0xFFU);
        bytes += static_cast<char>(word >> 8U);
    }
    return bytes;
}

// `words` with each code made odd where `odd` has its bit, and `top` in bits 12-15.
inline std::vector<std::uint16_t> disguised(std::vector<std::uint16_t> words, std::uint16_t odd,
                                            std::uint16_t top)
{
    for (std::uint16_t& word : words) {
        word = static_cast<std::uint16_t>(word | odd | top << 12U);
    }
    return words;
}

#endif
