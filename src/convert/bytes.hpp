// Where the conversions take their bytes from and put them: a file of the
// system's, or memory. Each call returns the result, so that a read or
// write fault is known, and handed on, the moment it happens.
#ifndef PALCONV_CONVERT_BYTES_HPP
#define PALCONV_CONVERT_BYTES_HPP

#include "result.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class byte_source {
public:
    // Fills `bytes` with `count` bytes, or with fewer only where the input
    // ends first, and sets `got` to how many. On a read fault returns
    // cannot_read of the input, `got` then being what came before it.
    virtual result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) = 0;

protected:
    byte_source() = default;
    byte_source(const byte_source&) = default;
    byte_source& operator=(const byte_source&) = default;
    ~byte_source() = default;
};

class byte_sink {
public:
    // Writes all `count` bytes, or returns cannot_write of the output.
    virtual result write(const std::uint8_t* bytes, std::size_t count) = 0;

protected:
    byte_sink() = default;
    byte_sink(const byte_sink&) = default;
    byte_sink& operator=(const byte_sink&) = default;
    ~byte_sink() = default;
};

// Bytes in memory, which must outlive it, read once.
class memory_source final : public byte_source {
public:
    explicit memory_source(std::string_view bytes) : rest_(bytes) {}
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override
    {
        got = std::min(count, rest_.size());
        if (got != 0) {
            std::memcpy(bytes, rest_.data(), got);
        }
        rest_.remove_prefix(got);
        return {};
    }

private:
    std::string_view rest_;
};

// Appends what is written to a string, which must outlive it.
class string_sink final : public byte_sink {
public:
    explicit string_sink(std::string& bytes) : bytes_(bytes) {}
    result write(const std::uint8_t* bytes, std::size_t count) override
    {
        bytes_.append(reinterpret_cast<const char*>(bytes), count);
        return {};
    }

private:
    std::string& bytes_;
};

// A source whose first bytes can be looked at, to tell what the input is,
// before they are read as part of the whole. Reads go straight through to
// the source once those bytes are taken.
class peeking_source final : public byte_source {
public:
    static constexpr std::size_t MOST_AHEAD = 256;

    explicit peeking_source(byte_source& source) : source_(source) {}

    // The first `count` bytes, at most MOST_AHEAD, or all of a shorter input,
    // in `ahead`; valid until the next call. Reads nothing more once bytes
    // have been taken. A read fault is returned here, with the bytes before
    // it in `ahead`, and again by the read that reaches it.
    result peek(std::size_t count, std::string_view& ahead)
    {
        count = std::min(count, MOST_AHEAD);
        if (!taken_ && held_ < count && !ended_) {
            const std::size_t wanted = count - held_;
            std::size_t got = 0;
            fault_ = source_.read(ahead_.data() + held_, wanted, got);
            held_ += got;
            ended_ = got < wanted;
        }
        ahead = std::string_view(reinterpret_cast<const char*>(ahead_.data()) + next_,
                                 std::min(count, held_ - next_));
        return fault_;
    }

    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override
    {
        taken_ = true;
        const std::size_t held = std::min(count, held_ - next_);
        if (held != 0) {
            std::memcpy(bytes, ahead_.data() + next_, held);
        }
        next_ += held;
        got = held;
        if (held == count || ended_) {
            return held == count ? result{} : fault_;
        }
        std::size_t more = 0;
        result outcome = source_.read(bytes + held, count - held, more);
        got += more;
        return outcome;
    }

private:
    byte_source& source_;
    std::array<std::uint8_t, MOST_AHEAD> ahead_{};
    std::size_t held_ = 0;
    std::size_t next_ = 0;
    bool taken_ = false;
    bool ended_ = false; // by the input's end or by a fault
    result fault_;
};

#endif
