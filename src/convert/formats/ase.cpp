// ase: an Adobe Swatch Exchange file, as Illustrator, InDesign, Affinity
// and Procreate exchange swatches. Written as version 1.0 with one group,
// named as a GIMP palette is, of one global RGB colour a word, each
// channel a 32-bit float of level / 255. Read in any groups, in order:
// RGB colours and grey ones, each channel snapped from round(value x 255).
#include "ase_block.hpp"
#include "byte_order.hpp"
#include "codecs.hpp"
#include "common.hpp"
#include "swatches.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace formats {

namespace {

enum block_type : std::uint32_t { colour_entry = 0x0001, group_start = 0xC001, group_end = 0xC002 };
constexpr std::uint32_t GLOBAL = 0;
constexpr std::size_t MOST_NAME_UNITS = 0xFFFE; // and the zero, in a 16-bit count

// A block's type and length, a name's count of units, and a colour's model
// and type.
constexpr std::uint32_t BLOCK_HEADER = 6;
constexpr std::uint32_t NAME_COUNT = 2;
constexpr std::uint32_t MODEL = 4;
constexpr std::uint32_t TYPE = 2;

void put_block(std::string& file, block_type type, const std::string& body)
{
    put_big_endian<2>(file, type);
    put_big_endian<4>(file, static_cast<std::uint32_t>(body.size()));
    file += body;
}

void put_name(std::string& body, std::u16string_view name)
{
    put_big_endian<2>(body, static_cast<std::uint32_t>(name.size() + 1));
    put_utf16_name(body, name);
}

// Appends the block of a global RGB colour of the word at `index`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the index, then its word
void put_colour(std::string& file, std::size_t index, std::uint16_t word)
{
    std::array<char, BLOCK_HEADER + NAME_COUNT + MOST_SWATCH_NAME + MODEL + 12 + TYPE> block{};
    const std::size_t units = store_swatch_name(block.data() + BLOCK_HEADER + NAME_COUNT, index);
    char* place = store_big_endian<2>(block.data(), colour_entry);
    place =
        store_big_endian<4>(place, static_cast<std::uint32_t>(NAME_COUNT + 2 * units + MODEL + 12 + TYPE));
    place = store_big_endian<2>(place, static_cast<std::uint32_t>(units)) + 2 * units;
    place = std::copy_n("RGB ", MODEL, place);
    for (const std::uint8_t level : decode_colour_word(word)) {
        const float value = static_cast<float>(level) / 255.0F;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        place = store_big_endian<4>(place, bits);
    }
    place = store_big_endian<2>(place, GLOBAL);
    file.append(block.data(), place);
}

// The level of a channel; false for a value that is not a number.
bool level_of(const std::uint8_t* bytes, std::uint8_t& level)
{
    const std::uint32_t bits = big_endian(std::string_view(reinterpret_cast<const char*>(bytes), 4), 0);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value)) {
        return false;
    }
    const double scaled = std::round(static_cast<double>(value) * 255);
    level = scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<std::uint8_t>(scaled);
    return true;
}

result read_colour(block_body& body, word_output& words)
{
    std::array<std::uint8_t, MODEL + 12 + TYPE> model_and_values{};
    if (result read = body.take_name(); !read.done()) {
        return read;
    }
    if (result read = body.take(model_and_values.data(), MODEL); !read.done()) {
        return read;
    }
    const std::string_view model(reinterpret_cast<const char*>(model_and_values.data()), MODEL);
    const std::size_t channels = model == "RGB " ? 3 : model == "Gray" ? 1 : 0;
    if (channels == 0) {
        return not_a_palette(body.what() + " is " +
                             (model == "CMYK"   ? "CMYK, not RGB or grey"
                              : model == "LAB " ? "Lab, not RGB or grey"
                                                : "in no colour model ASE defines"));
    }
    // The channels and the colour type, which is not needed.
    if (result read = body.take(model_and_values.data() + MODEL, 4 * channels + TYPE); !read.done()) {
        return read;
    }
    std::array<std::uint8_t, 3> levels{};
    for (std::size_t k = 0; k < channels; ++k) {
        if (!level_of(model_and_values.data() + MODEL + 4 * k, levels[k])) {
            return not_a_palette(body.what() + " holds a value that is not a number");
        }
    }
    if (channels == 1) {
        levels[1] = levels[2] = levels[0];
    }
    return words.add(levels[0], levels[1], levels[2]);
}

// Reads the blocks that follow the header, and then the end.
result read_blocks(buffered_source& input, std::uint32_t blocks, word_output& words)
{
    std::size_t colours = 0;
    std::size_t groups = 0;
    for (std::size_t number = 1; number <= blocks; ++number) {
        std::array<std::uint8_t, BLOCK_HEADER> header{};
        block_body body{input, header.size(), "its block ", number};
        if (result read = body.take(header.data(), header.size()); !read.done()) {
            return read;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(header.data()), header.size());
        const std::uint32_t type = big_endian_16(bytes, 0);
        body.left = big_endian(bytes, 2);
        result read;
        if (type == colour_entry) {
            if (++colours > ASE_ENTRIES) {
                return not_a_palette("it has more than " + std::to_string(ASE_ENTRIES) + " colour entries");
            }
            body.kind = "its colour entry ";
            body.number = colours;
            read = read_colour(body, words);
        } else if (type == group_start) {
            body.kind = "its group ";
            body.number = ++groups;
            read = body.take_name();
        } else if (type != group_end) {
            return not_a_palette(body.what() + " is of a type ASE does not define");
        }
        if (read.done()) {
            read = body.skip_rest();
        }
        if (!read.done()) {
            return read;
        }
    }
    bool ended = false;
    if (result read = at_end(input, ended); !read.done()) {
        return read;
    }
    return ended ? result{} : not_a_palette("it goes on past its last block");
}

} // namespace

result write_ase(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, ASE_ENTRIES, "an Adobe Swatch Exchange file", words);
        !read.done()) {
        return read;
    }
    std::string file = "ASEF";
    // Each colour's block, of a name of up to 12 units.
    constexpr std::size_t SHORT_NAME = std::size_t{2} * 12;
    file.reserve(64 + words.size() * (BLOCK_HEADER + NAME_COUNT + SHORT_NAME + MODEL + 12 + TYPE));
    put_big_endian<2>(file, 1);
    put_big_endian<2>(file, 0);
    put_big_endian<4>(file, static_cast<std::uint32_t>(words.size() + 2));
    std::string group;
    put_name(group, utf16_of(request.palette_name, MOST_NAME_UNITS));
    put_block(file, group_start, group);
    for (std::size_t i = 0; i < words.size(); ++i) {
        put_colour(file, i, words[i]);
    }
    put_block(file, group_end, "");
    return request.out.write(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

result read_ase(const read_request& request)
{
    buffered_source input(request.input);
    std::array<std::uint8_t, 12> header{};
    if (result read = read_exactly(input, header.data(), header.size(), "its header"); !read.done()) {
        return read;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(header.data()), header.size());
    if (bytes.substr(0, 4) != "ASEF") {
        return not_a_palette("it does not start with ASEF");
    }
    // 1.0, or 0.1 where a writer puts the halves the other way round, as
    // AnyPalette.js does.
    const std::uint32_t version = big_endian(bytes, 4);
    if (version != 0x00010000 && version != 0x00000001) {
        return not_a_palette("its version is " + std::to_string(big_endian_16(bytes, 4)) + "." +
                             std::to_string(big_endian_16(bytes, 6)) + ", not 1.0");
    }
    // The count comes first: the words are held until every block is read.
    word_output words(request.words, true);
    if (result read = read_blocks(input, big_endian(bytes, 8), words); !read.done()) {
        return read;
    }
    return words.finish();
}

} // namespace formats
