// raw: headerless RGB triples, through the project's first two conversions,
// with their messages.
#include "codecs.hpp"
#include "common.hpp"

#include <istream>

namespace formats {

result write_raw(const write_request& request)
{
    convert_colour_words(request.words, request.out);
    return read_failure_or(request.words, {});
}

result check_raw(std::optional<std::uint64_t> size)
{
    if (size && *size != TRAILED_PALETTE_SIZE && *size % ENTRY_SIZE != 0) {
        return not_whole_entries(*size);
    }
    return {};
}

result read_raw(const read_request& request)
{
    if (result checked = check_raw(request.size); !checked.done()) {
        return checked;
    }
    return convert_palette_entries(request.input, request.words);
}

} // namespace formats
