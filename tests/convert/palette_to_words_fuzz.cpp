// Feeds arbitrary bytes through convert_palette_entries, from a source that
// may fail at an arbitrary byte into a sink that may fill up (see
// fuzz_case.hpp), and holds every result to a straightforward model of the
// palette format.
#include "conversion.hpp"
#include "fuzz_case.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using bytes = std::string;

unsigned model_code(unsigned value)
{
    static const int levels[8] = {0, 32, 74, 106, 148, 189, 222, 255};
    unsigned best = 0;
    for (unsigned k = 1; k < 8; ++k) {
        if (std::abs(static_cast<int>(value) - levels[k]) <
            std::abs(static_cast<int>(value) - levels[best])) {
            best = k;
        }
    }
    return 2 * best;
}

// The words the model writes for the whole entries, and what it makes of
// the rest.
struct model {
    bytes words;
    result::fault what = result::fault::none;
};

model model_words(const std::uint8_t* data, std::size_t size)
{
    model expected;
    std::size_t entries = size / 3;
    if (size == 772) {
        const unsigned count = data[768] * 256U + data[769];
        if (count < 1 || count > 256) {
            expected.what = result::fault::refused;
            return expected;
        }
        entries = count;
    } else if (size % 3 != 0) {
        // Refused at the end: only the whole blocks before it are written.
        expected.what = result::fault::refused;
        entries = entries / BLOCK_WORDS * BLOCK_WORDS;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const unsigned word =
            model_code(data[3 * i]) | model_code(data[3 * i + 1]) << 4U | model_code(data[3 * i + 2]) << 8U;
        expected.words += static_cast<char>(word % 256);
        expected.words += static_cast<char>(word / 256);
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_case fuzz;
    if (!read_fuzz_case(data, size, fuzz)) {
        return 0;
    }
    const bool input_fails = fuzz.input_fails;
    const auto* content = reinterpret_cast<const std::uint8_t*>(fuzz.content.data());
    const std::size_t length = fuzz.content.size();

    const model expected = model_words(content, length);
    const std::size_t fail_at = fuzz.fail_at();
    const std::size_t room = fuzz.room(expected.words.size());

    doubles::failing_source file(fuzz.content, fail_at);
    peeking_source source(file);
    if (!look_ahead(source, fuzz.content, fuzz.ahead, fail_at).done()) {
        return 0;
    }
    doubles::limited_sink sink(room);
    const result converted = convert_palette_entries(source, sink);

    // After a read error the output holds no more than the words of the
    // entries read before it; otherwise it is the model's, as far as there
    // was room for it, and says what the model says of the rest.
    const bytes& accepted = sink.accepted();
    if (input_fails) {
        require(converted.what == result::fault::cannot_read ||
                (fuzz.output_fills && converted.what == result::fault::cannot_write));
        const bytes before = model_words(content, fail_at - fail_at % 3).words;
        require(accepted.size() <= before.size() && before.compare(0, accepted.size(), accepted) == 0);
    } else if (expected.words.size() > room) {
        require(converted.what == result::fault::cannot_write);
        require(accepted == expected.words.substr(0, room));
    } else {
        require(converted.what == expected.what);
        require(accepted == expected.words);
    }
    return 0;
}
