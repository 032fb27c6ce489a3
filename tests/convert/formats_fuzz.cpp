// Feeds arbitrary bytes to every format's reader, forced or told, through
// streams that may fail (see fuzz_case.hpp), and holds each to what the
// formats promise: a refusal of a count-first palette or picture writes
// nothing, and words that were read come back the same through the format
// they were read from.
#include "formats.hpp"
#include "fuzz_case.hpp"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace {

constexpr palette_format ALL[] = {palette_format::raw,      palette_format::act,  palette_format::jasc,
                                  palette_format::gpl,      palette_format::riff, palette_format::hex,
                                  palette_format::paintnet, palette_format::png};

bool counts_first(palette_format format)
{
    return format == palette_format::act || format == palette_format::jasc ||
           format == palette_format::riff || format == palette_format::png;
}

std::string round_trip(palette_format format, const std::string& words)
{
    std::istringstream in(words);
    std::ostringstream palette;
    require(write_palette(format, "x", in, palette).done());
    std::istringstream back(palette.str());
    std::ostringstream again;
    require(read_palette(format, "x", back, again).done());
    return again.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_case fuzz;
    if (!read_fuzz_case(data, size, fuzz) || fuzz.content.empty()) {
        return 0;
    }
    // The first byte of the content chooses the format, or none to tell it.
    const auto choice = static_cast<std::size_t>(static_cast<std::uint8_t>(fuzz.content[0]) % 9);
    const std::optional<palette_format> forced = choice < 8 ? std::optional(ALL[choice]) : std::nullopt;
    const std::string palette = fuzz.content.substr(1);
    const char* name = fuzz.content[0] & 0x10 ? "in.hex" : fuzz.content[0] & 0x20 ? "in.txt" : "in.pal";

    doubles::chunked_source source(palette, fuzz.chunk, fuzz.fail_at());
    std::istream in(&source);
    std::ostringstream out;
    palette_reader reader;
    result read =
        reader.start(forced, name, in, fuzz.input_fails ? std::nullopt : std::optional(palette.size()));
    if (read.done()) {
        read = reader.finish(out);
    }
    const std::string words = out.str();
    require(words.size() % 2 == 0);
    if (read.what == result::outcome::refused_input) {
        require(!read.detail.empty());
        require(!forced || !counts_first(*forced) || words.empty());
    } else if (read.done() && forced && *forced != palette_format::raw) {
        require(round_trip(*forced, words) == words);
    } else {
        require(read.done() || read.what == result::outcome::cannot_read_input);
    }
    return 0;
}
