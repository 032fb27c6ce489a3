// Stream buffers that stand in for files in the conversion's tests and its
// fuzz target: a source that hands out its bytes a few at a time and then
// ends or fails, and a sink that takes so much and then fails, as a full
// disk does.
#ifndef PALCONV_TESTS_STREAM_DOUBLES_HPP
#define PALCONV_TESTS_STREAM_DOUBLES_HPP

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace doubles {

constexpr std::size_t NEVER = std::numeric_limits<std::size_t>::max();

// Hands out `data` `chunk` bytes at a time, then ends; reading at `fail_at`
// fails instead, the one way a stream buffer can tell a failure from the end.
class chunked_source : public std::streambuf {
public:
    chunked_source(std::string data, std::size_t chunk, std::size_t fail_at = NEVER)
        : data_(std::move(data)), chunk_(chunk), fail_at_(fail_at)
    {
    }

protected:
    int_type underflow() override
    {
        if (position_ == fail_at_) {
            throw std::runtime_error("read error");
        }
        if (position_ == data_.size()) {
            return traits_type::eof();
        }
        const std::size_t end = std::min({position_ + chunk_, data_.size(), fail_at_});
        char* start = &data_[position_];
        setg(start, start, start + (end - position_));
        position_ = end;
        return traits_type::to_int_type(*start);
    }

private:
    std::string data_;
    std::size_t chunk_;
    std::size_t fail_at_;
    std::size_t position_ = 0;
};

// Keeps the first `room` bytes it is given and fails past them.
class limited_sink : public std::streambuf {
public:
    explicit limited_sink(std::size_t room = NEVER) : room_(room) {}
    const std::string& accepted() const { return accepted_; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        const std::size_t taken = std::min(static_cast<std::size_t>(count), room_ - accepted_.size());
        accepted_.append(bytes, taken);
        return static_cast<std::streamsize>(taken);
    }
    int_type overflow(int_type byte) override
    {
        if (accepted_.size() == room_ || traits_type::eq_int_type(byte, traits_type::eof())) {
            return traits_type::eof();
        }
        accepted_ += traits_type::to_char_type(byte);
        return byte;
    }

private:
    std::size_t room_;
    std::string accepted_;
};

} // namespace doubles

#endif
