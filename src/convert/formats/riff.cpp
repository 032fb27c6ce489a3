// riff: a RIFF file of form "PAL " whose "data" chunk is a LOGPALETTE:
// version 0x0300, a count, and then R G B and a flags byte for each entry.
// Other chunks are skipped. The file ends where its RIFF size says.
#include "byte_order.hpp"
#include "codecs.hpp"
#include "common.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr unsigned PALETTE_VERSION = 0x0300;
constexpr std::size_t RIFF_ENTRY_SIZE = 4;
// A chunk's name and size.
constexpr std::size_t CHUNK_HEADER = 8;

// A chunk's four-byte name as a message quotes it: a byte that is not
// printable ASCII, and a quote or backslash, as \xHH.
std::string quoted_name(const std::uint8_t* name)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < 4; ++i) {
        if (name[i] >= 0x20 && name[i] < 0x7F && name[i] != '"' && name[i] != '\\') {
            quoted += static_cast<char>(name[i]);
        } else {
            quoted += text::hex_escape(name[i]);
        }
    }
    return quoted + '"';
}

// Skips a chunk other than the data chunk, and the pad byte after an odd
// size, naming the chunk if it is cut short.
result skip_chunk(byte_source& input, const std::uint8_t* name, std::uint32_t size)
{
    const std::string chunk = "its " + quoted_name(name) + " chunk";
    if (result skipped = skip(input, size, chunk); !skipped.done()) {
        return skipped;
    }
    std::uint8_t pad = 0;
    std::size_t got = 0;
    if (result read = input.read(&pad, size % 2, got); !read.done()) {
        return read;
    }
    return got == size % 2 ? result{} : not_a_palette(chunk + " is cut short before its pad byte");
}

// Reads what is left of the input, which must end where the RIFF size
// says: `riff_size` bytes after the first 8, and a pad byte after an odd
// size. `offset` is how many bytes have been read so far.
result read_to_the_end(byte_source& input, std::uint32_t riff_size, std::uint64_t offset)
{
    std::array<std::uint8_t, 4096> scratch{};
    std::size_t got = 0;
    do {
        if (result read = input.read(scratch.data(), scratch.size(), got); !read.done()) {
            return read;
        }
        offset += got;
    } while (got == scratch.size());
    const std::uint64_t said = CHUNK_HEADER + std::uint64_t{riff_size};
    if (offset == said || (riff_size % 2 == 1 && offset == said + 1)) {
        return {};
    }
    return not_a_palette("its RIFF size, " + std::to_string(riff_size) + ", says the file holds " +
                         std::to_string(said) + " bytes, but it holds " + std::to_string(offset));
}

// Where the data chunk starts, and the size its header gives.
struct data_chunk {
    std::uint64_t offset;
    std::uint32_t size;
};

// Skips what the data chunk holds after its `count` entries.
result skip_past_entries(byte_source& input, const data_chunk& data, std::uint32_t count)
{
    const std::uint64_t entries = 4 + std::uint64_t{RIFF_ENTRY_SIZE} * count;
    return skip(input, data.size - entries, "its data chunk");
}

// Reads the data chunk, its header already read, and then the rest of the
// file.
result read_entries(const read_request& request, const data_chunk& data, std::uint32_t riff_size)
{
    const std::uint32_t chunk_size = data.size;
    constexpr std::string_view DATA = "its data chunk";
    std::array<std::uint8_t, 4> head{};
    if (chunk_size < head.size()) {
        return not_a_palette("its data chunk is cut short");
    }
    if (result read = read_exactly(request.input, head.data(), head.size(), DATA); !read.done()) {
        return read;
    }
    const std::uint32_t version = little_endian_of<2>(head, 0);
    const std::uint32_t count = little_endian_of<2>(head, 2);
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
        if (result read = read_exactly(request.input, block.data(), step * RIFF_ENTRY_SIZE, DATA);
            !read.done()) {
            return read;
        }
        for (std::size_t i = 0; i < step; ++i) {
            if (result added = words.add(block[RIFF_ENTRY_SIZE * i], block[RIFF_ENTRY_SIZE * i + 1],
                                         block[RIFF_ENTRY_SIZE * i + 2]);
                !added.done()) {
                return added;
            }
        }
        done += step;
    }
    // The file must hold all that its sizes say, and no more, before any
    // word is written.
    if (result skipped = skip_past_entries(request.input, data, count); !skipped.done()) {
        return skipped;
    }
    const std::uint64_t chunk_end = data.offset + CHUNK_HEADER + chunk_size;
    if (result ended = read_to_the_end(request.input, riff_size, chunk_end); !ended.done()) {
        return ended;
    }
    return words.finish();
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
    put_little_endian<4>(file, static_cast<std::uint32_t>(16 + RIFF_ENTRY_SIZE * count));
    file += "PAL data";
    put_little_endian<4>(file, static_cast<std::uint32_t>(4 + RIFF_ENTRY_SIZE * count));
    put_little_endian<2>(file, PALETTE_VERSION);
    put_little_endian<2>(file, count);
    for (const std::uint16_t word : words) {
        const palette_entry entry = decode_colour_word(word);
        file.append(reinterpret_cast<const char*>(entry.data()), entry.size());
        file += '\0';
    }
    return request.out.write(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

result read_riff(const read_request& request)
{
    std::array<std::uint8_t, 12> header{};
    std::size_t got = 0;
    if (result read = request.input.read(header.data(), header.size(), got); !read.done()) {
        return read;
    }
    const std::string_view form(reinterpret_cast<const char*>(header.data()), got);
    if (form.size() == header.size() && form.substr(0, 4) == "RIFX") {
        return not_a_palette("a RIFX (big-endian RIFF) file");
    }
    if (form.size() != header.size() || form.substr(0, 4) != "RIFF") {
        return not_a_palette("not a RIFF file of form PAL");
    }
    if (form.substr(8, 4) != "PAL ") {
        return not_a_palette(R"(a RIFF file of form ")" + std::string(form.substr(8, 4)) +
                             R"(", not "PAL ")");
    }
    const std::uint32_t riff_size = little_endian_of<4>(header, 4);
    // Where the next chunk starts, for the message that it is cut short.
    std::uint64_t offset = header.size();
    for (;;) {
        std::array<std::uint8_t, CHUNK_HEADER> chunk{};
        if (result read = request.input.read(chunk.data(), chunk.size(), got); !read.done()) {
            return read;
        }
        if (got != chunk.size()) {
            return not_a_palette(got == 0 ? "it has no data chunk"
                                          : "its chunk at byte " + std::to_string(offset) + " is cut short");
        }
        const std::uint32_t size = little_endian_of<4>(chunk, 4);
        if (std::string_view(reinterpret_cast<const char*>(chunk.data()), 4) == "data") {
            return read_entries(request, {offset, size}, riff_size);
        }
        if (result skipped = skip_chunk(request.input, chunk.data(), size); !skipped.done()) {
            return skipped;
        }
        // Chunks are padded to an even size.
        offset += CHUNK_HEADER + std::uint64_t{size} + size % 2;
    }
}

} // namespace formats
