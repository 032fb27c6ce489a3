// act: an Adobe Color Table, 256 entries and then a big-endian count and a
// transparent index, as raw reads one.
#include "byte_order.hpp"
#include "codecs.hpp"
#include "common.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr std::size_t TABLE_SIZE = PALETTE_ENTRY_COUNT * ENTRY_SIZE;
constexpr std::size_t NO_TRANSPARENT_INDEX = 0xFFFF;

result wrong_size(std::uint64_t size)
{
    return not_a_palette(std::to_string(size) + " bytes is not an Adobe Color Table of 768 or 772 bytes");
}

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
    // Zero-filled, so the entries past the last word stay black: for one word, bytes 3 to 767 are
    // zero and the trailer is 00 01 FF FF.
    std::array<std::uint8_t, TRAILED_PALETTE_SIZE> table{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const palette_entry entry = decode_colour_word(words[i]);
        for (std::size_t k = 0; k < ENTRY_SIZE; ++k) {
            table[ENTRY_SIZE * i + k] = entry[k];
        }
    }
    // The count tells the colours given from the padding after them. The returned pointer is just
    // past it, where the index goes.
    std::uint8_t* trailer =
        store_big_endian<2>(table.data() + TABLE_SIZE, static_cast<std::uint32_t>(words.size()));
    store_big_endian<2>(trailer, NO_TRANSPARENT_INDEX);
    return request.out.write(table.data(), table.size());
}

result check_act(std::optional<std::uint64_t> size)
{
    // An unknown size passes here; read_act finds it by counting bytes.
    if (size && *size != TABLE_SIZE && *size != TRAILED_PALETTE_SIZE) {
        return wrong_size(*size);
    }
    return {};
}

result read_act(const read_request& request)
{
    // Read to the end, keeping no more than a table, to tell the size.
    std::array<std::uint8_t, TRAILED_PALETTE_SIZE + 1> kept{};
    // One byte more than the longest table fits in kept, so filling it shows that the input is too
    // long.
    std::size_t got = 0;
    if (result read = request.input.read(kept.data(), kept.size(), got); !read.done()) {
        return read;
    }
    std::uint64_t total = got;
    std::array<std::uint8_t, 4096> rest{};
    // Runs only where kept was filled, dropping the rest but counting it for the refusal: 5000
    // bytes are 773, then 4096, then a short read of 131 that ends the loop.
    for (std::size_t more = rest.size(); got == kept.size() && more == rest.size(); total += more) {
        if (result read = request.input.read(rest.data(), rest.size(), more); !read.done()) {
            return read;
        }
    }
    if (total != TABLE_SIZE && total != TRAILED_PALETTE_SIZE) {
        return wrong_size(total);
    }
    // The total is 768 or 772 here, less than kept can hold, so got equals it and the view covers
    // the whole input.
    memory_source table(std::string_view(reinterpret_cast<const char*>(kept.data()), got));
    return read_raw({table, request.words, total, request.pictures});
}

} // namespace formats
