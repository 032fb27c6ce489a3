// Byte sources and sinks that stand in for files in the conversion's tests
// and its fuzz targets: a source that serves its bytes and then ends or
// fails, and a sink that takes so much and then fails, as a full disk does.
#ifndef PALCONV_TESTS_BYTE_DOUBLES_HPP
#define PALCONV_TESTS_BYTE_DOUBLES_HPP

#include "bytes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace doubles {

constexpr std::size_t NEVER = std::numeric_limits<std::size_t>::max();

// Serves `data`, then ends; a read that reaches byte `fail_at` hands out the
// bytes before it and fails with cannot_read_input, as every read after it
// does. Every other read is filled, as the byte_source contract asks.
class failing_source final : public byte_source {
public:
    explicit failing_source(std::string data, std::size_t fail_at = NEVER)
        : data_(std::move(data)), fail_at_(fail_at)
    {
    }

    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override
    {
        const std::size_t end = std::min(data_.size(), fail_at_);
        got = std::min(count, end - position_);
        if (got != 0) {
            std::memcpy(bytes, data_.data() + position_, got);
        }
        position_ += got;
        if (got < count && position_ == fail_at_) {
            return result::failed(result::fault::cannot_read, result::file::input);
        }
        return {};
    }

    // How many bytes it has handed out.
    [[nodiscard]] std::size_t served() const { return position_; }

private:
    std::string data_;
    std::size_t fail_at_;
    std::size_t position_ = 0;
};

// Keeps the first `room` bytes it is given, and fails with
// cannot_write_output every write that does not fit, keeping what fits.
class limited_sink final : public byte_sink {
public:
    explicit limited_sink(std::size_t room = NEVER) : room_(room) {}

    result write(const std::uint8_t* bytes, std::size_t count) override
    {
        const std::size_t taken = std::min(count, room_ - accepted_.size());
        accepted_.append(reinterpret_cast<const char*>(bytes), taken);
        ++writes_;
        return taken == count ? result{} : result::failed(result::fault::cannot_write, result::file::output);
    }

    [[nodiscard]] const std::string& accepted() const { return accepted_; }
    [[nodiscard]] std::size_t writes() const { return writes_; }

private:
    std::size_t room_;
    std::string accepted_;
    std::size_t writes_ = 0;
};

} // namespace doubles

#endif
