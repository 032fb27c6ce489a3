#include "sink.hpp"

namespace {

result failed(result::fault what)
{
    return result::failed(what, result::file::output);
}

} // namespace

result output_sink::open(const platform::output_target& target, std::string_view temporary_prefix)
{
    switch (target.kind) {
    case platform::output_kind::replace:
        file_.emplace<platform::replacement>(platform::replacement::begin(target, temporary_prefix));
        break;
    case platform::output_kind::stream:
        file_.emplace<platform::unique_file>(platform::open_stream(target));
        break;
    case platform::output_kind::descriptor:
        file_.emplace<platform::native_file>(target.file.get());
        break;
    case platform::output_kind::unusable:
        break;
    }
    return file() == platform::NO_FILE ? failed(result::fault::cannot_open) : result{};
}

platform::native_file output_sink::file() const
{
    if (const auto* replacement = std::get_if<platform::replacement>(&file_)) {
        return replacement->file();
    }
    if (const auto* stream = std::get_if<platform::unique_file>(&file_)) {
        return stream->get();
    }
    if (const auto* borrowed = std::get_if<platform::native_file>(&file_)) {
        return *borrowed;
    }
    return platform::NO_FILE;
}

result output_sink::write(const std::uint8_t* bytes, std::size_t count)
{
    return platform::write_all(file(), reinterpret_cast<const char*>(bytes), count)
               ? result{}
               : failed(result::fault::cannot_write);
}

// A write error may surface only when the output is made durable or
// closed, so both are checked.
result output_sink::finish()
{
    if (auto* replacement = std::get_if<platform::replacement>(&file_)) {
        return replacement->commit();
    }
    if (!platform::sync_file(file())) {
        return failed(result::fault::cannot_write);
    }
    // The caller's descriptor stays open, so its duplicate's close has
    // nothing to report; a stream of the program's own is closed here.
    if (auto* stream = std::get_if<platform::unique_file>(&file_); stream != nullptr && !stream->close()) {
        return failed(result::fault::cannot_write);
    }
    return {};
}
