/*
 * Patches colour words into a copy of a file. check_region proves that the range lies inside the
 * file, and only then does patch_words read and write there, merging each old word with its new
 * one field by field. Both refusals come before `patched` is touched.
 */
#include "region.hpp"

#include "conversion.hpp"

#include <cstdint>

namespace web {

namespace {

std::uint16_t word_at(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8U);
}

// The new word, less the fields whose level it leaves as it was in `old`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the old word, then the new
std::uint16_t merged(std::uint16_t old, std::uint16_t made)
{
    unsigned word = old & 0xF000U;
    for (unsigned shift = 0; shift < 12; shift += 4) {
        const unsigned was = old >> shift & 0xFU;
        const unsigned now = made >> shift & 0xFU;
        // Two codes can share a level: 0xE and 0xF both give 0xFF, so an old 0xFFFF made 0x0EEE
        // stays 0xFFFF.
        word |= (level_table[was] == level_table[now] ? was : now) << shift;
    }
    return static_cast<std::uint16_t>(word);
}

} // namespace

result check_region(std::size_t size, std::size_t offset, std::size_t count)
{
    // Testing the offset first keeps size - offset from wrapping, and dividing avoids an overflow
    // in count * WORD_SIZE. With size 10 and offset 7, one word fits and a byte is left over.
    if (offset > size || count > (size - offset) / WORD_SIZE) {
        return result::refused("holds no " + std::to_string(count) + " words at byte " +
                               std::to_string(offset) + ": it is " + std::to_string(size) + " bytes long");
    }
    return {};
}

result patch_words(std::string_view file, std::size_t offset, std::size_t count, std::string_view words,
                   std::string& patched)
{
    if (result fits = check_region(file.size(), offset, count); !fits.done()) {
        return fits;
    }
    // The division drops an odd last byte, which makes no entry.
    if (words.size() / WORD_SIZE < count) {
        return result::refused("holds " + std::to_string(words.size() / WORD_SIZE) +
                               " entries, fewer than the " + std::to_string(count) +
                               " words it is to replace");
    }
    patched.assign(file);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t place = offset + i * WORD_SIZE;
        const std::uint16_t word = merged(word_at(file, place), word_at(words, i * WORD_SIZE));
        patched[place] = static_cast<char>(word & 0xFFU);
        patched[place + 1] = static_cast<char>(word >> 8U);
    }
    return {};
}

} // namespace web
