#include "output.hpp"

#include "file_buffer.hpp"
#include "palette.hpp"

#include <cerrno>
#include <istream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 8;

// Converts `input` into `file`, leaving it open. Returns converted,
// cannot_read_input or cannot_write_output; a write error may surface only
// when the file is made durable, so that is checked too.
outcome write_palette(std::istream& input, platform::native_file file)
{
    file_buffer buffer(file);
    std::ostream output(&buffer);
    convert_colour_words(input, output);
    if (input.bad()) {
        return outcome::cannot_read_input;
    }
    return !output.bad() && platform::sync_file(file) ? outcome::converted : outcome::cannot_write_output;
}

outcome write_and_close(std::istream& input, platform::native_file file)
{
    const outcome result = write_palette(input, file);
    const bool closed = platform::close_file(file);
    return result == outcome::converted && !closed ? outcome::cannot_write_output : result;
}

std::string random_hex()
{
    std::uint64_t value = 0;
    if (!platform::random_number(value)) {
        return {};
    }
    constexpr std::size_t NIBBLES = 16;
    std::string hex(NIBBLES, '0');
    for (char& digit : hex) {
        digit = "0123456789abcdef"[value & 0xFU];
        value >>= 4;
    }
    return hex;
}

// Creates a file of its own beside `path`, so that renaming it into place
// never crosses file systems. Its name cannot be guessed, so nobody can
// block a run by making that name first.
platform::native_file create_temporary_beside(const fs::path& path,
                                              const platform::inherited_metadata& inherited,
                                              fs::path& temporary_path)
{
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        const std::string random = random_hex();
        if (random.empty()) {
            return platform::NO_FILE;
        }
        temporary_path = path.parent_path() / (".palconv-" + random + ".tmp");
        const platform::native_file file = platform::create_temporary(temporary_path, inherited);
        if (file != platform::NO_FILE || errno != EEXIST) {
            return file;
        }
    }
    return platform::NO_FILE;
}

// The output path shows either its old content or the whole new palette,
// never anything between.
outcome replace_output(std::istream& input, const platform::output_node& node, const fs::path& path)
{
    fs::path temporary_path;
    const platform::native_file file = create_temporary_beside(path, node.inherited, temporary_path);
    if (file == platform::NO_FILE) {
        return outcome::cannot_open_output;
    }
    const outcome result = write_palette(input, file);
    if (result != outcome::converted) {
        platform::discard_temporary(file, temporary_path);
        return result;
    }
    return platform::put_in_place(file, temporary_path, path) ? outcome::converted
                                                              : outcome::cannot_open_output;
}

outcome write_into_stream(std::istream& input, const fs::path& path)
{
    const platform::native_file file = platform::open_stream_for_writing(path);
    if (file == platform::NO_FILE) {
        return outcome::cannot_open_output;
    }
    return write_and_close(input, file);
}

} // namespace

outcome put_palette(std::istream& input, const platform::output_node& node, const fs::path& path)
{
    switch (node.kind) {
    case platform::node_kind::nothing:
    case platform::node_kind::regular:
        return replace_output(input, node, path);
    case platform::node_kind::stream:
        return write_into_stream(input, path);
    case platform::node_kind::descriptor:
        return write_palette(input, node.descriptor);
    case platform::node_kind::directory:
    case platform::node_kind::unusable:
        break;
    }
    return outcome::cannot_open_output;
}

void release_output(const platform::output_node& node)
{
    if (node.descriptor != platform::NO_FILE) {
        platform::close_file(node.descriptor);
    }
}
