#include "needle.hpp"

#include "conversion.hpp"
#include "words.hpp"

#include <string>

namespace find {

namespace {

// Holds the palette's file whole, or refuses one too large to look for;
// memory grows with the file, up to MOST_PALETTE_BYTES.
result read_whole(byte_source& source, std::string& file)
{
    constexpr std::size_t STEP = READ_BLOCK;
    for (std::size_t got = STEP; got == STEP && file.size() <= MOST_PALETTE_BYTES;) {
        const std::size_t start = file.size();
        file.resize(start + STEP);
        result read = source.read(reinterpret_cast<std::uint8_t*>(&file[start]), STEP, got);
        file.resize(start + got);
        if (!read.done()) {
            return read;
        }
    }
    if (file.size() > MOST_PALETTE_BYTES) {
        return result::refused("is too large a palette to look for: over 16 MiB");
    }
    return {};
}

// The colour words a palette reader writes, up to MOST_PALETTE_ENTRIES.
class entry_sink final : public byte_sink {
public:
    explicit entry_sink(std::vector<std::uint16_t>& words) : words_(words) {}
    result write(const std::uint8_t* bytes, std::size_t count) override
    {
        bytes_.append(reinterpret_cast<const char*>(bytes), count);
        if (bytes_.size() > MOST_PALETTE_ENTRIES * WORD_SIZE) {
            return result::refused("holds too many entries to look for: over 65536");
        }
        return {};
    }
    void finish()
    {
        for (std::size_t i = 0; i + 1 < bytes_.size(); i += WORD_SIZE) {
            words_.push_back(word_at(bytes_, i));
        }
    }

private:
    std::vector<std::uint16_t>& words_;
    std::string bytes_;
};

// Gathers the colours of a picture's pixels as the decoder hands them on,
// so that the pixels are never held: each snapped to the nearest levels,
// but for the fully transparent ones.
formats::png::pixel_sink gathering(colour_set& colours)
{
    return [&colours](const formats::png::pixel_run& run) {
        const std::uint8_t* pixel = run.rgba;
        for (std::size_t i = 0; i < run.count; ++i, pixel += formats::png::CHANNELS) {
            if (pixel[3] != 0) {
                colours.set(colour_key(encode_colour_word(pixel[0], pixel[1], pixel[2])));
            }
        }
    };
}

} // namespace

result read_needle(const find_request& request, needle& found)
{
    std::string file;
    if (result read = read_whole(*request.palette, file); !read.done()) {
        return read;
    }
    memory_source bytes(file);
    peeking_source palette(bytes);
    palette_reader reader(*request.pictures);
    std::vector<std::uint16_t> words;
    entry_sink entries(words);
    result read = reader.start(request.palette_format_named, request.palette_file_name, palette, file.size());
    if (read.done()) {
        read = reader.finish(entries);
    }
    if (read.done()) {
        entries.finish();
        found.palette = std::move(words);
        return {};
    }
    // A PNG that is no grid of swatches is a picture, such as a screenshot;
    // one that cannot be decoded is told by the palette's refusal.
    if (reader.format() != palette_format::png || read.what != result::fault::refused ||
        !request.pictures->decode(file, formats::png::ANY_PICTURE, gathering(found.colours)).done()) {
        return read;
    }
    found.is_set = true;
    return found.colours.none() ? result::refused("is a picture with no colour: every pixel is transparent")
                                : result{};
}

} // namespace find
