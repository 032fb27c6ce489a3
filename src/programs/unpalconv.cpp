// unpalconv: converts an RGB palette back into colour words.
#include "run.hpp"
#include "conversion.hpp"

#include <cinttypes>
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

class unpalconv final : public program {
public:
    [[nodiscard]] std::string_view temporary_prefix() const override { return ".unpalconv-"; }
    void print_usage(std::FILE* stream) const override { print_usage_text(stream); }

    void print_failure(std::FILE* stream, outcome result, const std::string& input,
                       const std::string& output) const override
    {
        if (result != outcome::refused_input) {
            program::print_failure(stream, result, input, output);
        } else if (refusal_.what == entries_result::status::bad_count) {
            static_cast<void>(std::fprintf(stream,
                                           "\"%s\" is not a palette: its entry count %u is not 1 to %zu\n",
                                           input.c_str(), refusal_.count, PALETTE_ENTRY_COUNT));
        } else {
            static_cast<void>(std::fprintf(stream,
                                           "\"%s\" is not a palette: %" PRIu64
                                           " bytes is not a whole number of 3-byte entries\n",
                                           input.c_str(), refusal_.size));
        }
    }

    // A file's size is known before a byte is read, so a file that is not
    // a palette changes nothing at all, even in a stream output.
    bool accepts(platform::native_file file) override
    {
        const std::optional<std::uint64_t> size = platform::bytes_left(file);
        if (size && *size != TRAILED_PALETTE_SIZE && *size % ENTRY_SIZE != 0) {
            refusal_ = {entries_result::status::not_whole, *size, 0};
            return false;
        }
        return true;
    }

    outcome convert(std::istream& input, std::ostream& output) override
    {
        const entries_result result = convert_palette_entries(input, output);
        switch (result.what) {
        case entries_result::status::converted:
            return outcome::converted;
        case entries_result::status::read_error:
            return outcome::cannot_read_input;
        case entries_result::status::not_whole:
        case entries_result::status::bad_count:
            break;
        }
        refusal_ = result;
        return outcome::refused_input;
    }

private:
    entries_result refusal_;
};

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    unpalconv converter;
    return run_program(converter, argc, argv);
}
