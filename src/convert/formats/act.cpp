// act: an Adobe Color Table, 256 entries and then a big-endian count and a
// transparent index, as raw reads one.
#include "codecs.hpp"
#include "common.hpp"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr std::size_t TABLE_SIZE = PALETTE_ENTRY_COUNT * ENTRY_SIZE;
constexpr std::size_t NO_TRANSPARENT_INDEX = 0xFFFF;

} // namespace

result write_act(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, ACT_ENTRIES, "an Adobe Color Table", words);
        !read.done()) {
        return read;
    }
    if (words.empty()) {
        return result::refused("has no colour words: an Adobe Color Table holds 1 to 256");
    }
    std::array<char, TRAILED_PALETTE_SIZE> table{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const palette_entry entry = decode_colour_word(words[i]);
        for (std::size_t k = 0; k < ENTRY_SIZE; ++k) {
            table[ENTRY_SIZE * i + k] = static_cast<char>(entry[k]);
        }
    }
    table[TABLE_SIZE] = static_cast<char>(words.size() >> 8U);
    table[TABLE_SIZE + 1] = static_cast<char>(words.size() & 0xFFU);
    table[TABLE_SIZE + 2] = static_cast<char>(NO_TRANSPARENT_INDEX >> 8U);
    table[TABLE_SIZE + 3] = static_cast<char>(NO_TRANSPARENT_INDEX & 0xFFU);
    request.out.write(table.data(), table.size());
    return {};
}

result check_act(std::optional<std::uint64_t> size)
{
    if (size && *size != TABLE_SIZE && *size != TRAILED_PALETTE_SIZE) {
        return not_a_palette(std::to_string(*size) +
                             " bytes is not an Adobe Color Table of 768 or 772 bytes");
    }
    return {};
}

result read_act(const read_request& request)
{
    // Read to the end, keeping no more than a table, to tell the size.
    std::string kept;
    std::uint64_t total = 0;
    std::array<char, 4096> block{};
    while (request.input) {
        request.input.read(block.data(), block.size());
        const auto got = static_cast<std::size_t>(request.input.gcount());
        if (total < TRAILED_PALETTE_SIZE) {
            kept.append(block.data(), std::min<std::size_t>(got, TRAILED_PALETTE_SIZE + 1 - kept.size()));
        }
        total += got;
    }
    if (request.input.bad()) {
        return result::failed(result::outcome::cannot_read_input);
    }
    if (total != TABLE_SIZE && total != TRAILED_PALETTE_SIZE) {
        return not_a_palette(std::to_string(total) +
                             " bytes is not an Adobe Color Table of 768 or 772 bytes");
    }
    std::istringstream table(kept);
    return read_raw({table, request.words, total});
}

} // namespace formats
