// A byte source and a byte sink that stand in for files in the patch's
// tests: a source that hands out a few bytes at each read and may fail at a
// given byte, and a sink that takes so much and then fails, as a full disk
// does.
#ifndef PALCONV_TESTS_BYTE_DOUBLES_HPP
#define PALCONV_TESTS_BYTE_DOUBLES_HPP

#include "bytes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace doubles {

constexpr std::size_t NO_FAULT = std::numeric_limits<std::size_t>::max();

// Hands out `data`, at most `chunk` bytes a read; reading at `fail_at`
// fails.
class trickling_source final : public byte_source {
public:
    trickling_source(std::string data, std::size_t chunk, std::size_t fail_at = NO_FAULT)
        : data_(std::move(data)), chunk_(chunk), fail_at_(fail_at)
    {
    }
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override
    {
        got = 0;
        if (position_ == fail_at_) {
            return result::failed(result::outcome::cannot_read_input);
        }
        got = std::min({count, chunk_, data_.size() - position_, fail_at_ - position_});
        std::memcpy(bytes, data_.data() + position_, got);
        position_ += got;
        return {};
    }

private:
    std::string data_;
    std::size_t chunk_;
    std::size_t fail_at_;
    std::size_t position_ = 0;
};

// Keeps the first `room` bytes it is given and fails past them.
class limited_sink final : public byte_sink {
public:
    explicit limited_sink(std::size_t room = NO_FAULT) : room_(room) {}
    result write(const std::uint8_t* bytes, std::size_t count) override
    {
        const std::size_t taken = std::min(count, room_ - accepted_.size());
        accepted_.append(reinterpret_cast<const char*>(bytes), taken);
        ++writes_;
        return taken == count ? result{} : result::failed(result::outcome::cannot_write_output);
    }
    const std::string& accepted() const { return accepted_; }
    std::size_t writes() const { return writes_; }

private:
    std::size_t room_;
    std::string accepted_;
    std::size_t writes_ = 0;
};

} // namespace doubles

#endif
