// Feeds arbitrary bytes through convert_colour_words, with streams that may
// fail at an arbitrary byte (see fuzz_case.hpp), and holds every result to a
// straightforward model of the format.
#include "conversion.hpp"
#include "fuzz_case.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>

namespace {

using bytes = std::string;

bytes model_palette(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t levels[8] = {0x00, 0x20, 0x4A, 0x6A, 0x94, 0xBD, 0xDE, 0xFF};
    bytes palette;
    palette.reserve(std::max<std::size_t>((size + 1) / 2 * 3, 768));
    for (std::size_t i = 0; i < size; i += 2) {
        const unsigned word = data[i] + 256U * (i + 1 < size ? data[i + 1] : 0U);
        palette += static_cast<char>(levels[word % 16 / 2]);
        palette += static_cast<char>(levels[word / 16 % 16 / 2]);
        palette += static_cast<char>(levels[word / 256 % 16 / 2]);
    }
    palette.resize(std::max<std::size_t>(palette.size(), 768), '\0');
    return palette;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_case fuzz;
    if (!read_fuzz_case(data, size, fuzz)) {
        return 0;
    }
    const bool input_fails = fuzz.input_fails;
    const bool output_fills = fuzz.output_fills;
    const auto* content = reinterpret_cast<const std::uint8_t*>(fuzz.content.data());
    const std::size_t length = fuzz.content.size();

    const bytes expected = model_palette(content, length);
    const std::size_t fail_at = fuzz.fail_at();
    const std::size_t room = fuzz.room(expected.size());

    doubles::chunked_source source(fuzz.content, fuzz.chunk, fail_at);
    doubles::limited_sink sink(room);
    std::istream in(&source);
    std::ostream out(&sink);
    convert_colour_words(in, out);

    // After a read error the output holds no more than the entries of the
    // words read before it, and never padding; otherwise it is the model's,
    // as far as there was room for it.
    if (input_fails) {
        const bytes before_failure = expected.substr(0, fail_at / WORD_SIZE * ENTRY_SIZE);
        const bytes& accepted = sink.accepted();
        require(output_fills ? in.bad() || out.bad() : in.bad() && !out.bad());
        require(accepted.size() <= before_failure.size() &&
                before_failure.compare(0, accepted.size(), accepted) == 0);
    } else {
        require(!in.bad());
        require(out.bad() == (expected.size() > room));
        require(sink.accepted() == expected.substr(0, std::min(room, expected.size())));
    }
    return 0;
}
