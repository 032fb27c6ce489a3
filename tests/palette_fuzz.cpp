// Feeds arbitrary bytes through convert_colour_words, with streams that may
// fail at an arbitrary byte, and holds every result to a straightforward
// model of the format.
//
// Input: one control byte, two bytes for where reading fails, two for how
// much the output accepts, then the colour-word file itself. Control bit 7
// makes reading fail, bit 6 makes the output fill up, and bits 0-5 choose
// how many bytes the input hands out at a time.
#include "palette.hpp"
#include "stream_doubles.hpp"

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

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t HEADER = 5;
    if (size < HEADER) {
        return 0;
    }
    const bool input_fails = (data[0] & 0x80U) != 0;
    const bool output_fills = (data[0] & 0x40U) != 0;
    const std::size_t chunk = 1U + (data[0] & 0x3FU);
    const auto fail_param = static_cast<std::size_t>(data[1] | data[2] << 8U);
    const auto room_param = static_cast<std::size_t>(data[3] | data[4] << 8U);
    const std::uint8_t* content = data + HEADER;
    const std::size_t length = size - HEADER;

    const bytes expected = model_palette(content, length);
    const std::size_t fail_at = input_fails ? fail_param % (length + 1) : static_cast<std::size_t>(-1);
    const std::size_t room = output_fills ? room_param % (expected.size() + 1) : static_cast<std::size_t>(-1);

    doubles::chunked_source source(bytes(reinterpret_cast<const char*>(content), length), chunk, fail_at);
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
