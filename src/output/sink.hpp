// Where a run writes its output: opened on the output target, written
// through its stream, and put in place by finish(). Only a whole output
// ever takes the place of a file.
//
// A regular file, a link or nothing is replaced in one step by a complete
// new file. A device, FIFO or socket is written into and stays what it was,
// and so is one of the caller's own descriptors named by a path such as
// /dev/stdout. Anything else is refused.
#ifndef PALCONV_OUTPUT_SINK_HPP
#define PALCONV_OUTPUT_SINK_HPP

#include "file_buffer.hpp"
#include "replacement.hpp"
#include "result.hpp"
#include "target.hpp"

#include <optional>
#include <ostream>
#include <string_view>

class output_sink {
public:
    // Makes the new file beside `target`, whose names start with
    // `temporary_prefix`, or opens the stream it names. `opened()` tells
    // whether that worked. The target must outlive the sink.
    output_sink(const platform::output_target& target, std::string_view temporary_prefix);
    output_sink(const output_sink&) = delete;
    output_sink& operator=(const output_sink&) = delete;
    // Without finish(), a new file is thrown away and the old output stays.
    ~output_sink() = default;

    [[nodiscard]] const result& opened() const { return opened_; }
    std::ostream& stream() { return stream_; }

    // Makes what was written durable, once, and puts a new file in the
    // target's place. Done only when the whole output is where it belongs;
    // otherwise a file that was there is as it was.
    result finish();

private:
    result finish_stream();

    std::optional<platform::replacement> replacement_;
    platform::unique_file stream_file_;
    platform::native_file file_ = platform::NO_FILE;
    result opened_;
    file_buffer buffer_;
    std::ostream stream_;
};

#endif
