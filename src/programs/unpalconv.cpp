// unpalconv: converts an RGB palette back into colour words.
#include "conversion.hpp"
#include "run.hpp"

#include <istream>

namespace {

void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    unpalconv input.pal output.bin\n"
                                 "\n"
                                 "  unpalconv " PALCONV_VERSION ": an RGB palette back to colour words\n",
                                 stream));
}

// A regular file's length is known before anything is written, so a file
// that is not a palette changes nothing at all, even in a stream output.
result check(platform::native_file file)
{
    const std::optional<std::uint64_t> size = platform::bytes_left(file);
    if (size && *size != TRAILED_PALETTE_SIZE && *size % ENTRY_SIZE != 0) {
        return not_whole_entries(*size);
    }
    return {};
}

constexpr program unpalconv = {
    ".unpalconv-", print_usage_text, "Can't open \"%s\"\n", check, convert_palette_entries,
};

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_program(unpalconv, argc, argv);
}
