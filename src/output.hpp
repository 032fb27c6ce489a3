// The output path: what it names, and how the palette gets there.
//
// A regular file, a link to one, a dangling link or nothing is replaced in
// one step by a complete new file. A device, FIFO or socket is written into
// and stays what it was, and so is one of the caller's own descriptors named
// by a path such as /dev/stdout. A directory is never touched.
#ifndef PALCONV_OUTPUT_HPP
#define PALCONV_OUTPUT_HPP

#include "platform.hpp"

#include <filesystem>
#include <iosfwd>

enum class outcome {
    converted,
    cannot_open_input,
    cannot_read_input,
    same_file,
    cannot_open_output,
    cannot_write_output,
};

// Converts `input` into the output that `node` (from platform::look_up_output)
// describes, closing whatever
// it opens (but not node.descriptor). Returns converted, cannot_read_input,
// cannot_open_output or cannot_write_output. After a read error nothing
// more is written, and a file that would have been replaced is left as it
// was.
outcome put_palette(std::istream& input, const platform::output_node& node,
                    const std::filesystem::path& path);

// Closes what platform::look_up_output opened. A duplicate's close reports
// nothing, as the caller's descriptor stays open; the sync is what counts.
void release_output(const platform::output_node& node);

#endif
