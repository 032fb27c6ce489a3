#include "sink.hpp"

namespace {

platform::native_file file_for(const platform::output_target& target,
                               std::optional<platform::replacement>& replacement,
                               platform::unique_file& stream_file, std::string_view temporary_prefix)
{
    switch (target.kind) {
    case platform::output_kind::replace:
        replacement.emplace(platform::replacement::begin(target, temporary_prefix));
        return replacement->file();
    case platform::output_kind::stream:
        stream_file = platform::open_stream(target);
        return stream_file.get();
    case platform::output_kind::descriptor:
        return target.file.get();
    case platform::output_kind::unusable:
        break;
    }
    return platform::NO_FILE;
}

} // namespace

output_sink::output_sink(const platform::output_target& target, std::string_view temporary_prefix)
    : file_(file_for(target, replacement_, stream_file_, temporary_prefix)),
      opened_(file_ == platform::NO_FILE ? result::failed(result::outcome::cannot_open_output) : result{}),
      buffer_(file_), stream_(&buffer_)
{
    if (file_ == platform::NO_FILE) {
        stream_.setstate(std::ios::badbit);
    }
}

result output_sink::finish()
{
    if (!opened_.done()) {
        return opened_;
    }
    // A write error may surface only when the output is made durable or
    // closed, so both are checked in the steps below.
    if (stream_.bad()) {
        return result::failed(result::outcome::cannot_write_output, buffer_.error());
    }
    if (replacement_) {
        return replacement_->commit();
    }
    return finish_stream();
}

result output_sink::finish_stream()
{
    if (!platform::sync_file(file_)) {
        return result::failed(result::outcome::cannot_write_output, platform::last_error());
    }
    // The caller's descriptor stays open, so its duplicate's close has
    // nothing to report; a stream of the program's own is closed here.
    if (stream_file_ && !stream_file_.close()) {
        return result::failed(result::outcome::cannot_write_output, platform::last_error());
    }
    return {};
}
