// raw: headerless RGB triples, read back through the conversion of
// palette entries, with its messages; written by convert_colour_words.
#include "codecs.hpp"
#include "common.hpp"

namespace formats {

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
