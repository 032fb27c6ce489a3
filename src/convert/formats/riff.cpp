// riff: a RIFF file of form "PAL " whose "data" chunk is a LOGPALETTE:
// version 0x0300, a count, and then R G B and a flags byte for each entry.
// Other chunks are skipped.
#include "codecs.hpp"
#include "common.hpp"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr unsigned PALETTE_VERSION = 0x0300;
constexpr std::size_t RIFF_ENTRY_SIZE = 4;

// Appends the low BYTES bytes of `value`, least significant first.
template <std::size_t BYTES> void put_le(std::string& out, std::uint32_t value)
{
    for (std::size_t i = 0; i < BYTES; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFFU);
    }
}

std::uint32_t get_le(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8U | bytes[i];
    }
    return value;
}

// Reads exactly `count` bytes into `bytes`; false if the input ends first.
bool read_exactly(std::istream& input, std::uint8_t* bytes, std::size_t count)
{
    input.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(input.gcount()) == count;
}

// Reads and drops `count` bytes; false if the input ends first.
bool skip(std::istream& input, std::uint64_t count)
{
    std::array<char, 4096> scratch{};
    while (count > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        input.read(scratch.data(), static_cast<std::streamsize>(step));
        if (static_cast<std::size_t>(input.gcount()) != step) {
            return false;
        }
        count -= step;
    }
    return true;
}

result read_entries(const read_request& request, std::uint32_t chunk_size)
{
    std::array<std::uint8_t, 4> head{};
    if (chunk_size < head.size() || !read_exactly(request.input, head.data(), head.size())) {
        return read_failure_or(request.input, not_a_palette("its data chunk is cut short"));
    }
    const std::uint32_t version = get_le(head.data(), 2);
    const std::uint32_t count = get_le(head.data() + 2, 2);
    if (version != PALETTE_VERSION) {
        return not_a_palette("its palette version is " + std::to_string(version) + ", not 768 (0x0300)");
    }
    const auto room = static_cast<std::uint32_t>((chunk_size - 4) / RIFF_ENTRY_SIZE);
    if (room < count) {
        return not_a_palette("its count says " + std::to_string(count) + " but its data chunk holds " +
                             std::to_string(room) + " entries");
    }
    // The count comes first: the words are held, at most the format's
    // limit of them, until every entry has been read.
    word_output words(request.words, true);
    std::array<std::uint8_t, RIFF_ENTRY_SIZE * 256> block{};
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t step = std::min<std::uint32_t>(count - done, 256);
        if (!read_exactly(request.input, block.data(), step * RIFF_ENTRY_SIZE)) {
            return read_failure_or(request.input, not_a_palette("its data chunk is cut short"));
        }
        for (std::size_t i = 0; i < step; ++i) {
            words.put(block[RIFF_ENTRY_SIZE * i], block[RIFF_ENTRY_SIZE * i + 1],
                      block[RIFF_ENTRY_SIZE * i + 2]);
        }
        done += step;
    }
    words.finish();
    return {};
}

} // namespace

result write_riff(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, RIFF_ENTRIES, "a RIFF palette", words); !read.done()) {
        return read;
    }
    const auto count = static_cast<std::uint32_t>(words.size());
    std::string file = "RIFF";
    put_le<4>(file, static_cast<std::uint32_t>(16 + RIFF_ENTRY_SIZE * count));
    file += "PAL data";
    put_le<4>(file, static_cast<std::uint32_t>(4 + RIFF_ENTRY_SIZE * count));
    put_le<2>(file, PALETTE_VERSION);
    put_le<2>(file, count);
    for (const std::uint16_t word : words) {
        const palette_entry entry = decode_colour_word(word);
        file.append(reinterpret_cast<const char*>(entry.data()), entry.size());
        file += '\0';
    }
    request.out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return {};
}

result read_riff(const read_request& request)
{
    std::array<std::uint8_t, 12> header{};
    const std::string_view form(reinterpret_cast<const char*>(header.data()), header.size());
    if (!read_exactly(request.input, header.data(), header.size()) || form.substr(0, 4) != "RIFF" ||
        form.substr(8, 4) != "PAL ") {
        return read_failure_or(request.input, not_a_palette("not a RIFF file of form PAL"));
    }
    for (;;) {
        std::array<std::uint8_t, 8> chunk{};
        request.input.read(reinterpret_cast<char*>(chunk.data()), chunk.size());
        const auto got = static_cast<std::size_t>(request.input.gcount());
        if (got != chunk.size()) {
            return read_failure_or(request.input,
                                   not_a_palette(got == 0 ? "it has no data chunk" : "it is cut short"));
        }
        const std::uint32_t size = get_le(chunk.data() + 4, 4);
        if (std::string_view(reinterpret_cast<const char*>(chunk.data()), 4) == "data") {
            return read_entries(request, size);
        }
        // Chunks are padded to an even size.
        if (!skip(request.input, std::uint64_t{size} + size % 2)) {
            return read_failure_or(request.input, not_a_palette("it is cut short"));
        }
    }
}

} // namespace formats
