// Feeds arbitrary bytes to every format's reader, forced or told, from a
// source that may fail (see fuzz_case.hpp), and holds each to what the
// formats promise: a refusal of a count-first palette or picture writes
// nothing, and words that were read come back the same through the format
// they were read from.
#include "formats.hpp"
#include "formats/png_decoder.hpp"
#include "fuzz_case.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace {

// What the first byte of the content chooses: a format, or none to tell it.
constexpr std::optional<palette_format> CHOICES[] = {
    palette_format::raw,  palette_format::act, palette_format::jasc,     palette_format::gpl,
    palette_format::riff, palette_format::hex, palette_format::paintnet, palette_format::png,
    std::nullopt,         palette_format::aco, palette_format::ase};

bool counts_first(palette_format format)
{
    return format == palette_format::act || format == palette_format::jasc ||
           format == palette_format::riff || format == palette_format::png || format == palette_format::aco ||
           format == palette_format::ase;
}

std::string round_trip(palette_format format, const std::string& words)
{
    memory_source in(words);
    std::string palette;
    string_sink palette_out(palette);
    require(write_palette(format, "x", in, palette_out).done());
    memory_source back(palette);
    peeking_source back_in(back);
    std::string again;
    string_sink again_out(again);
    const formats::png::file_decoder pictures;
    palette_reader reader(pictures);
    require(reader.start(format, "x", back_in).done());
    require(reader.finish(again_out).done());
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_case fuzz;
    if (!read_fuzz_case(data, size, fuzz) || fuzz.content.empty()) {
        return 0;
    }
    const std::optional<palette_format> forced =
        CHOICES[static_cast<std::uint8_t>(fuzz.content[0]) % std::size(CHOICES)];
    const std::string palette = fuzz.content.substr(1);
    const char* name = fuzz.content[0] & 0x10 ? "in.hex" : fuzz.content[0] & 0x20 ? "in.txt" : "in.pal";

    const std::size_t fail_at = fuzz.fail_at();
    doubles::failing_source file(palette, fail_at);
    peeking_source in(file);
    if (!look_ahead(in, palette, fuzz.ahead, fail_at).done()) {
        return 0;
    }
    std::string words;
    string_sink out(words);
    const formats::png::file_decoder pictures;
    palette_reader reader(pictures);
    result read =
        reader.start(forced, name, in, fuzz.input_fails ? std::nullopt : std::optional(palette.size()));
    if (read.done()) {
        read = reader.finish(out);
    }
    require(words.size() % 2 == 0);
    if (read.what == result::fault::refused) {
        require(!read.detail.empty());
        require(!forced || !counts_first(*forced) || words.empty());
    } else if (read.done() && forced && *forced != palette_format::raw) {
        require(round_trip(*forced, words) == words);
    } else {
        require(read.done() || read.what == result::fault::cannot_read);
    }
    return 0;
}
