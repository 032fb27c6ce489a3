// palconv's run, once for every host: from the input, open, to the palette
// in place.
#ifndef PALCONV_RUN_PALCONV_RUN_HPP
#define PALCONV_RUN_PALCONV_RUN_HPP

#include "bytes.hpp"
#include "formats.hpp"
#include "output_end.hpp"
#include "patch.hpp"
#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// What the command line asks of palconv.
struct palconv_request {
    std::optional<palette_format> format; // --format, else the output's name tells
    std::optional<word_range> range;      // --offset, with --count where given
};

// The two ends of the run, as the host has opened them.
struct palconv_ends {
    peeking_source& input;
    // The input's size, where known before reading: it tells a range past
    // the end, and an Adobe Color Swatch file.
    std::optional<std::uint64_t> input_size;
    // The output file's name as stored, which chooses a format and names a
    // GIMP palette; empty for standard output.
    std::string_view output_name;
    output_end& output;
};

// Checks the input before the output is touched (the words asked for lie
// within it; without --offset, it is no palette, picture or text), refuses
// an output named for a picture palconv does not write, then writes the
// palette and puts it in place. A read fault in the input's first bytes is
// left for the conversion to meet, so that the output is opened alike.
result run_palconv(const palconv_request& request, palconv_ends& ends);

#endif
