// What the page calls in the module to find colour words: palfind's run,
// on a file in the module's memory, its lines left in the output as
// exports.cpp leaves a conversion's.
#include "call.hpp"
#include "find.hpp"
#include "messages.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace web::call;

namespace {

// Runs palfind's `request` on FILE, `name`, of `size` bytes at `file`:
// done with its lines, none when nothing is found, or refused in palfind's
// words, PALETTE being `palette_name`.
int finish_find(const find::find_request& request, const std::uint8_t* file, std::size_t size,
                std::string_view name, std::string_view palette_name)
{
    memory_source input(text(file, size));
    string_sink found_lines(begin());
    find::findings found;
    const result outcome = find::run_find(request, input, found_lines, found);
    pictures.forget();
    return finish(outcome, {name, {}, {}, palette_name}, program_kind::palfind);
}

} // namespace

// What `palfind --lines=LINES FILE` prints, FILE being `name`, of `size`
// bytes at `file`: where tables of colour words lie, best first.
PALCONV_EXPORT(palconv_scan)
int palconv_scan(const std::uint8_t* file, std::size_t size, const char* name, std::size_t name_size,
                 std::size_t lines)
{
    find::find_request request;
    request.lines = lines;
    return finish_find(request, file, size, text(name, name_size), {});
}

// What `palfind --palette=PALETTE --lines=LINES FILE` prints: where the
// colours of PALETTE, `palette_name`, of `palette_size` bytes at `palette`,
// are stored in FILE, as palconv_scan has it; a PNG's pixels are the ones
// handed over by palconv_picture just before, if any.
PALCONV_EXPORT(palconv_find)
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): in the order module.js passes them
int palconv_find(const std::uint8_t* file, std::size_t size, const char* name, std::size_t name_size,
                 const std::uint8_t* palette, std::size_t palette_size, const char* palette_name,
                 std::size_t palette_name_size, std::size_t lines)
{
    memory_source palette_bytes(text(palette, palette_size));
    find::find_request request;
    request.what = find::find_request::task::palette;
    request.lines = lines;
    request.palette = &palette_bytes;
    request.palette_file_name = text(palette_name, palette_name_size);
    request.pictures = &pictures;
    return finish_find(request, file, size, text(name, name_size), request.palette_file_name);
}
