// aco: an Adobe Color Swatch file, as Photoshop saves its Swatches panel.
// Written as Photoshop writes one: version 1, and then version 2, whose
// swatches are named, so that an old reader takes the first part and a
// new one the names; every swatch RGB, 16 bits a channel. Read in version
// 1, version 2 or both, the RGB space alone, each channel snapped from its
// high byte as unpalconv snaps 8-bit levels.
#include "byte_order.hpp"
#include "codecs.hpp"
#include "common.hpp"
#include "swatches.hpp"

#include <array>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr std::size_t HEADER = 4;
// A colour space and four channels of 16 bits.
constexpr std::size_t COLOUR = 10;
constexpr std::uint32_t RGB = 0;

// Stores an RGB swatch of the word, and in version 2 its name, at `place`;
// returns where the next byte goes.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the word, then its index
char* store_swatch(char* place, std::uint16_t word, std::size_t index, bool named)
{
    place = store_big_endian<2>(place, RGB);
    for (const std::uint8_t level : decode_colour_word(word)) {
        // cppcheck-suppress useStlAlgorithm ; one store a channel reads plainer
        place = store_big_endian<2>(place, level * 257U);
    }
    place = store_big_endian<2>(place, 0);
    if (!named) {
        return place;
    }
    const std::size_t units = store_swatch_name(place + 4, index);
    store_big_endian<4>(place, static_cast<std::uint32_t>(units));
    return place + 4 + 2 * units;
}

// The colour spaces by the names Photoshop gives them.
std::string space_name(std::uint32_t space)
{
    constexpr std::array<std::string_view, 11> NAMES = {
        "RGB", "HSB", "CMYK", "Pantone", "Focoltone", "Trumatch", "Toyo", "Lab", "grey", "wide CMYK", "HKS"};
    return space < NAMES.size() ? std::string(NAMES[space]) : "colour space " + std::to_string(space);
}

std::string swatch(std::size_t number)
{
    return "its swatch " + std::to_string(number);
}

// Reads the `count` bytes of swatch `number` into `bytes`, or refuses it as
// cut short.
result take(buffered_source& input, std::size_t number, std::uint8_t* bytes, std::size_t count)
{
    std::size_t got = 0;
    if (result read = input.read(bytes, count, got); !read.done()) {
        return read;
    }
    return got == count ? result{} : not_a_palette(swatch(number) + " is cut short");
}

// Reads `count` swatches, named in version 2, into `entries`.
result read_swatches(buffered_source& input, std::uint32_t count, bool named,
                     std::vector<palette_entry>& entries)
{
    entries.clear();
    for (std::size_t number = 1; number <= count; ++number) {
        std::array<std::uint8_t, COLOUR + 4> bytes{};
        const std::size_t size = named ? bytes.size() : COLOUR;
        if (result read = take(input, number, bytes.data(), size); !read.done()) {
            return read;
        }
        const std::string_view colour(reinterpret_cast<const char*>(bytes.data()), size);
        if (const std::uint32_t space = big_endian_16(colour, 0); space != RGB) {
            // Grey too: its readers disagree on which end of 0-10000 is white.
            return not_a_palette(swatch(number) + " is " + space_name(space) + ", not RGB");
        }
        entries.push_back({bytes[2], bytes[4], bytes[6]});
        bool whole = true;
        if (result skipped =
                named ? input.skip(2 * std::uint64_t{big_endian(colour, COLOUR)}, whole) : result{};
            !skipped.done()) {
            return skipped;
        }
        if (!whole) {
            return not_a_palette("the name of " + swatch(number) + " is cut short");
        }
    }
    return {};
}

// Reads the first header into `version` and `count`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): in the order the header holds them
result read_header(buffered_source& input, std::uint32_t& version, std::uint32_t& count)
{
    std::array<std::uint8_t, HEADER> bytes{};
    if (result read = read_exactly(input, bytes.data(), bytes.size(), "its header"); !read.done()) {
        return read;
    }
    const std::string_view header(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    version = big_endian_16(header, 0);
    count = big_endian_16(header, 2);
    return {};
}

// After version 1's swatches: the end, or version 2 with as many.
result read_second_part(buffered_source& input, std::uint32_t count, std::vector<palette_entry>& entries)
{
    std::array<std::uint8_t, HEADER> bytes{};
    std::size_t got = 0;
    if (result read = input.read(bytes.data(), bytes.size(), got); !read.done() || got == 0) {
        return read;
    }
    if (got < bytes.size()) {
        return not_a_palette("its version 2 header is cut short");
    }
    const std::string_view header(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (big_endian_16(header, 0) != 2 || big_endian_16(header, 2) != count) {
        return not_a_palette("its version 1 swatches are followed by no version 2 header of " +
                             std::to_string(count) + " swatches");
    }
    return read_swatches(input, count, true, entries);
}

} // namespace

result write_aco(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, ACO_ENTRIES, "an Adobe Color Swatch file", words);
        !read.done()) {
        return read;
    }
    std::string file;
    // Both versions' swatches, and a name of up to 12 units.
    constexpr std::size_t SHORT_NAME = std::size_t{2} * 12;
    file.reserve(2 * HEADER + words.size() * (2 * COLOUR + 4 + SHORT_NAME));
    for (const std::uint32_t version : {1U, 2U}) {
        put_big_endian<2>(file, version);
        put_big_endian<2>(file, static_cast<std::uint32_t>(words.size()));
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::array<char, COLOUR + 4 + MOST_SWATCH_NAME> swatch{};
            file.append(swatch.data(), store_swatch(swatch.data(), words[i], i, version == 2));
        }
    }
    return request.out.write(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

result read_aco(const read_request& request)
{
    buffered_source input(request.input);
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    if (result read = read_header(input, version, count); !read.done()) {
        return read;
    }
    if (version != 1 && version != 2) {
        return not_a_palette("its version is " + std::to_string(version) + ", not 1 or 2");
    }
    std::vector<palette_entry> entries;
    result read = read_swatches(input, count, version == 2, entries);
    if (read.done() && version == 1) {
        read = read_second_part(input, count, entries);
    }
    bool ended = false;
    if (read.done()) {
        read = at_end(input, ended);
    }
    if (!read.done()) {
        return read;
    }
    if (!ended) {
        return not_a_palette("it goes on past its last swatch");
    }
    word_output words(request.words, true);
    for (const palette_entry& entry : entries) {
        if (result added = words.add(entry[0], entry[1], entry[2]); !added.done()) {
            return added;
        }
    }
    return words.finish();
}

} // namespace formats
