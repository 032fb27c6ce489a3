// raw: headerless RGB triples, through the project's first two conversions,
// with their messages.
#include "codecs.hpp"
#include "common.hpp"

#include <istream>
#include <string>

namespace formats {

namespace {

result refusal_of(const entries_result& refused)
{
    if (refused.what == entries_result::status::bad_count) {
        return not_a_palette("its entry count " + std::to_string(refused.count) + " is not 1 to " +
                             std::to_string(PALETTE_ENTRY_COUNT));
    }
    return not_a_palette(std::to_string(refused.size) + " bytes is not a whole number of 3-byte entries");
}

} // namespace

result write_raw(const write_request& request)
{
    convert_colour_words(request.words, request.out);
    return read_failure_or(request.words, {});
}

result read_raw(const read_request& request)
{
    // A file's size is known before a byte is read, so a file that is not a
    // palette changes nothing at all, even in a stream output.
    if (request.size && *request.size != TRAILED_PALETTE_SIZE && *request.size % ENTRY_SIZE != 0) {
        return refusal_of({entries_result::status::not_whole, *request.size, 0});
    }
    const entries_result converted = convert_palette_entries(request.in, request.words);
    switch (converted.what) {
    case entries_result::status::converted:
        return {};
    case entries_result::status::read_error:
        return result::failed(result::outcome::cannot_read_input);
    case entries_result::status::not_whole:
    case entries_result::status::bad_count:
        break;
    }
    return refusal_of(converted);
}

} // namespace formats
