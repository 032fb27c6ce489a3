// Where a run writes its output: opened on the output target, written as
// a byte sink, and put in place by finish(). Only a whole output ever
// takes the place of a file.
//
// A regular file, a link or nothing is replaced in one step by a complete
// new file. A device, FIFO or socket is written into and stays what it was,
// and so is one of the caller's own descriptors named by a path such as
// /dev/stdout. Anything else is refused.
#ifndef PALCONV_OUTPUT_SINK_HPP
#define PALCONV_OUTPUT_SINK_HPP

#include "bytes.hpp"
#include "replacement.hpp"
#include "result.hpp"
#include "target.hpp"

#include <string_view>
#include <variant>

class output_sink final : public byte_sink {
public:
    // Makes the new file beside `target`, whose names start with
    // `temporary_prefix`, or opens the stream it names. Returns done, or
    // cannot_open_output. The target must outlive the sink.
    result open(const platform::output_target& target, std::string_view temporary_prefix);

    result write(const std::uint8_t* bytes, std::size_t count) override;

    // Makes what was written durable, once, and puts a new file in the
    // target's place. Done only when the whole output is where it belongs;
    // otherwise a file that was there is as it was. Without it, a new file
    // is thrown away when the sink goes and the old output stays.
    result finish();

private:
    // What is written to: a new file, a stream of the program's own, or
    // one of the caller's descriptors, borrowed from the target.
    using owner =
        std::variant<std::monostate, platform::replacement, platform::unique_file, platform::native_file>;

    [[nodiscard]] platform::native_file file() const;

    owner file_;
};

#endif
