// Feeds arbitrary bytes through convert_colour_words, from a source that may
// fail at an arbitrary byte into a sink that may fill up (see fuzz_case.hpp),
// and holds every result to a straightforward model of the format.
#include "conversion.hpp"
#include "fuzz_case.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

    doubles::failing_source file(fuzz.content, fail_at);
    peeking_source source(file);
    if (!look_ahead(source, fuzz.content, fuzz.ahead, fail_at).done()) {
        return 0;
    }
    doubles::limited_sink sink(room);
    const result converted = convert_colour_words(source, sink);

    // After a read error the output holds no more than the entries of the
    // words read before it, and never padding; otherwise it is the model's,
    // as far as there was room for it.
    const bytes& accepted = sink.accepted();
    if (input_fails) {
        const bytes before_failure = expected.substr(0, fail_at / WORD_SIZE * ENTRY_SIZE);
        require(converted.what == result::fault::cannot_read ||
                (output_fills && converted.what == result::fault::cannot_write));
        require(accepted.size() <= before_failure.size() &&
                before_failure.compare(0, accepted.size(), accepted) == 0);
    } else {
        require(converted.what ==
                (expected.size() > room ? result::fault::cannot_write : result::fault::none));
        require(accepted == expected.substr(0, std::min(room, expected.size())));
    }
    return 0;
}
