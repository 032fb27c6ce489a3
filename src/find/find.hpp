// palfind's whole run, on the file as a byte source and its results as a
// byte sink: the host, a program or the page, supplies both, and tells
// what the result and the findings come to.
#ifndef PALCONV_FIND_FIND_HPP
#define PALCONV_FIND_FIND_HPP

#include "bytes.hpp"
#include "formats.hpp"
#include "formats/png.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace find {

// The most of a palette's file that is read, and the most entries looked for.
constexpr std::size_t MOST_PALETTE_BYTES = formats::png::MOST_BYTES;
constexpr std::size_t MOST_PALETTE_ENTRIES = 65536;
constexpr std::size_t DEFAULT_LINES = 20;

struct find_request {
    enum class task {
        scan,    // where tables of colour words lie
        show,    // the words themselves
        palette, // where the colours of a palette or a picture are stored
    };
    task what = task::scan;
    bool colour = false; // draw words on their colours
    std::size_t lines = DEFAULT_LINES;
    // For show: from this byte, this many words or to the end.
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> count;
    // For palette: its bytes, its format if named, the name of its file as
    // stored (whose extension may tell the format), and what decodes a
    // picture, of swatches or not: the same decoder as the palette reader's.
    byte_source* palette = nullptr;
    std::optional<palette_format> palette_format_named;
    std::string_view palette_file_name;
    const picture_decoder* pictures = nullptr;
};

// What a run found, beside its result.
struct findings {
    bool found = false; // a line was written: a range, a match, or words shown
};

// Runs `request` on `file`, writing its lines to `out`. Returns done (then
// `found` tells whether anything was), or the first fault: of the palette
// (result::file::palette), refused or unread, before the file is read; of
// the file (the input), after the lines found before it; or of `out`.
result run_find(const find_request& request, byte_source& file, byte_sink& out, findings& found);

} // namespace find

#endif
