// The output path: the palette goes where the output target says, and only
// a whole palette ever takes the place of a file.
//
// A regular file, a link or nothing is replaced in one step by a complete
// new file. A device, FIFO or socket is written into and stays what it was,
// and so is one of the caller's own descriptors named by a path such as
// /dev/stdout. Anything else is refused.
#ifndef PALCONV_OUTPUT_SINK_HPP
#define PALCONV_OUTPUT_SINK_HPP

#include "target.hpp"

#include <functional>
#include <iosfwd>
#include <string_view>

// Writes the output into the stream it is given. Returns false if its input
// failed, whatever it wrote by then; the output then counts for nothing.
using producer = std::function<bool(std::ostream&)>;

enum class output_status {
    written,
    cannot_open,     // the target could not be opened, made or put in place
    cannot_write,    // writing it, making it durable or closing it failed
    producer_failed, // a file that would have been replaced is left as it was
};

// Runs `produce` into `target`. The program's own files beside the output
// have names that start with `temporary_prefix`.
output_status put_output(platform::output_target& target, const producer& produce,
                         std::string_view temporary_prefix);

#endif
