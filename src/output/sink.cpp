#include "sink.hpp"

#include "file_buffer.hpp"
#include "replacement.hpp"

#include <ostream>

namespace {

// Runs `produce` into `file`, leaving it open. A write error may surface
// only when the file is made durable, so that is checked too.
output_status write_into(platform::native_file file, const producer& produce)
{
    file_buffer buffer(file);
    std::ostream output(&buffer);
    if (!produce(output)) {
        return output_status::producer_failed;
    }
    return !output.bad() && platform::sync_file(file) ? output_status::written : output_status::cannot_write;
}

output_status replace(const platform::output_target& target, const producer& produce,
                      std::string_view temporary_prefix)
{
    platform::replacement file = platform::replacement::begin(target, temporary_prefix);
    if (!file) {
        return output_status::cannot_open;
    }
    const output_status result = write_into(file.file(), produce);
    if (result != output_status::written) {
        return result; // the new file goes with `file`
    }
    switch (file.commit()) {
    case platform::replacement::status::placed:
        return output_status::written;
    case platform::replacement::status::cannot_write:
        return output_status::cannot_write;
    case platform::replacement::status::cannot_place:
        break;
    }
    return output_status::cannot_open;
}

output_status write_into_stream(const platform::output_target& target, const producer& produce)
{
    platform::unique_file stream = platform::open_stream(target);
    if (!stream) {
        return output_status::cannot_open;
    }
    const output_status result = write_into(stream.get(), produce);
    const bool closed = stream.close();
    return result == output_status::written && !closed ? output_status::cannot_write : result;
}

} // namespace

output_status put_output(platform::output_target& target, const producer& produce,
                         std::string_view temporary_prefix)
{
    switch (target.kind) {
    case platform::output_kind::replace:
        return replace(target, produce, temporary_prefix);
    case platform::output_kind::stream:
        return write_into_stream(target, produce);
    case platform::output_kind::descriptor:
        // The caller's descriptor stays open, so this duplicate's close has
        // nothing to report; the sync is what counts.
        return write_into(target.file.get(), produce);
    case platform::output_kind::unusable:
        break;
    }
    return output_status::cannot_open;
}
