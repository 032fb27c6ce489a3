// Reading a palette back in two steps: its first bytes, which tell its
// format, before the output is touched; then the whole of it.
#include "codecs.hpp"
#include "formats.hpp"

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>

namespace formats {
namespace {

// The bytes already taken from the input to tell its format, and then the
// rest of it, so that every reader sees the input whole.
class prefixed_buffer : public std::streambuf {
public:
    prefixed_buffer(std::string head, std::streambuf* rest) : head_(std::move(head)), rest_(rest)
    {
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

protected:
    int_type underflow() override
    {
        const int_type byte = rest_->sbumpc();
        if (traits_type::eq_int_type(byte, traits_type::eof())) {
            return byte;
        }
        last_ = traits_type::to_char_type(byte);
        setg(&last_, &last_, &last_ + 1);
        return byte;
    }
    std::streamsize xsgetn(char* bytes, std::streamsize count) override
    {
        const std::streamsize held = std::min<std::streamsize>(egptr() - gptr(), count);
        std::memcpy(bytes, gptr(), static_cast<std::size_t>(held));
        gbump(static_cast<int>(held));
        return held == count ? held : held + rest_->sgetn(bytes + held, count - held);
    }

private:
    std::string head_;
    std::streambuf* rest_;
    char last_ = 0;
};

} // namespace
} // namespace formats

result palette_reader::start(std::optional<palette_format> forced, std::string_view file_name,
                             std::istream& input, std::optional<std::uint64_t> size)
{
    in_ = &input;
    size_ = size;
    head_.assign(formats::HEAD_SIZE, '\0');
    input.read(head_.data(), static_cast<std::streamsize>(head_.size()));
    if (input.bad()) {
        read_failed_ = true;
        return {};
    }
    head_.resize(static_cast<std::size_t>(input.gcount()));
    format_ = forced ? *forced : formats::told_format(head_, file_name);
    switch (format_) {
    case palette_format::raw:
        return formats::check_raw(size);
    case palette_format::act:
        return formats::check_act(size);
    default:
        return {};
    }
}

// cppcheck-suppress constParameter ; the reader writes the words into it
result palette_reader::finish(std::ostream& words)
{
    if (read_failed_) {
        return result::failed(result::outcome::cannot_read_input);
    }
    formats::prefixed_buffer buffer(std::move(head_), in_->rdbuf());
    std::istream whole(&buffer);
    return formats::reader_for(format_)({whole, words, size_});
}

result read_palette(std::optional<palette_format> forced, std::string_view file_name, std::istream& input,
                    std::ostream& words, std::optional<std::uint64_t> size)
{
    palette_reader reader;
    if (result started = reader.start(forced, file_name, input, size); !started.done()) {
        return started;
    }
    return reader.finish(words);
}

result start_reading_palette(conversion_request& request, std::istream& input)
{
    return request.reader.start(request.format, request.input_name, input, request.input_size);
}

// cppcheck-suppress constParameter ; the reader goes on from its first step
result read_palette(conversion_request& request, std::istream& /*input*/, std::ostream& words)
{
    return request.reader.finish(words);
}
