// Reads arbitrary bytes as each text palette twice, once with its fast
// reading and once every line the general way, and holds the two to the
// same outcome, the same message and the same words, byte for byte. The
// bytes are repeated up to some hundreds of KiB, so that lines fall across
// the reader's buffer and entries across the output's blocks; the input may
// fail at a byte and the output fill up (see fuzz_case.hpp), at the same
// place for both.
//
// After the fuzz case's controls: one byte choosing the format and the
// longest line read (bits 0-1 and 2-7: 16 bytes a step, or the default for
// 0, so that a small input reaches the buffer's edges), one how many KiB
// the palette is made up to (0 for no repeat), one where the head that is
// not repeated ends, and then the bytes.
#include "formats/png_decoder.hpp"
#include "formats/text_format.hpp"
#include "fuzz_case.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const formats::text_format* const TEXT_FORMATS[] = {&formats::jasc_format, &formats::gpl_format,
                                                    &formats::hex_format, &formats::paintnet_format};

struct reading {
    result outcome;
    std::string words;
};

reading read_once(const formats::text_format& format, const std::string& palette, std::size_t fail_at,
                  std::size_t room, formats::text_reading how)
{
    doubles::failing_source file(palette, fail_at);
    doubles::limited_sink sink(room);
    reading made;
    const formats::png::file_decoder pictures;
    made.outcome = formats::read_text(format, {file, sink, std::nullopt, pictures}, how);
    made.words = sink.accepted();
    return made;
}

// The head, then the body as many times as make it up to `kib` KiB.
std::string made_up(const std::string& head, const std::string& body, std::size_t kib)
{
    std::string palette = head + body;
    const std::size_t wanted = kib * 1024;
    while (!body.empty() && palette.size() < wanted) {
        palette += body;
    }
    return palette;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_case fuzz;
    if (!read_fuzz_case(data, size, fuzz) || fuzz.content.size() < 3) {
        return 0;
    }
    const std::string& content = fuzz.content;
    const auto& format = *TEXT_FORMATS[static_cast<std::uint8_t>(content[0]) % 4];
    formats::text_reading how;
    if (const auto steps = static_cast<std::size_t>(static_cast<std::uint8_t>(content[0]) >> 2U);
        steps != 0) {
        how.longest_line = 16 * steps;
    }
    const auto kib = static_cast<std::size_t>(static_cast<std::uint8_t>(content[1]));
    const std::string bytes = content.substr(3);
    const std::size_t head = static_cast<std::uint8_t>(content[2]) % (bytes.size() + 1);
    const std::string palette = made_up(bytes.substr(0, head), bytes.substr(head), kib);

    const std::size_t fail_at =
        fuzz.input_fails ? fuzz.fail_param * 8 % (palette.size() + 1) : doubles::NEVER;
    const std::size_t room = fuzz.output_fills ? fuzz.room_param * 4 : doubles::NEVER;
    const reading fast = read_once(format, palette, fail_at, room, how);
    how.fast = false;
    const reading general = read_once(format, palette, fail_at, room, how);
    require(fast.outcome.what == general.outcome.what);
    require(fast.outcome.detail == general.outcome.detail);
    require(fast.words == general.words);
    require(fast.words.size() % 2 == 0);
    return 0;
}
