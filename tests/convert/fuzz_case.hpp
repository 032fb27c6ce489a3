// What the fuzz targets make of the bytes they are given: one control
// byte, two bytes for where reading fails, two for how much the output
// accepts, then the file to convert. Control bit 7 makes reading fail, bit 6
// makes the output fill up, and bits 0-5 choose how many first bytes are
// looked at before the input is read, as unpalconv looks at a palette's to
// tell its format, so that reads are served from those bytes and the file
// both.
#ifndef PALCONV_TESTS_FUZZ_CASE_HPP
#define PALCONV_TESTS_FUZZ_CASE_HPP

#include "byte_doubles.hpp"
#include "bytes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

struct fuzz_case {
    bool input_fails = false;
    bool output_fills = false;
    std::size_t ahead = 0;
    std::size_t fail_param = 0;
    std::size_t room_param = 0;
    std::string content;

    // Where reading fails: somewhere in the content, or never.
    [[nodiscard]] std::size_t fail_at() const
    {
        return input_fails ? fail_param % (content.size() + 1) : doubles::NEVER;
    }
    // How much the output takes of the `expected_size` bytes it should get.
    [[nodiscard]] std::size_t room(std::size_t expected_size) const
    {
        return output_fills ? room_param % (expected_size + 1) : doubles::NEVER;
    }
};

// Returns false for an input too short to hold the controls.
inline bool read_fuzz_case(const std::uint8_t* data, std::size_t size, fuzz_case& read)
{
    constexpr std::size_t HEADER = 5;
    if (size < HEADER) {
        return false;
    }
    read.input_fails = (data[0] & 0x80U) != 0;
    read.output_fills = (data[0] & 0x40U) != 0;
    read.ahead = data[0] & 0x3FU;
    read.fail_param = static_cast<std::size_t>(data[1] | data[2] << 8U);
    read.room_param = static_cast<std::size_t>(data[3] | data[4] << 8U);
    read.content.assign(reinterpret_cast<const char*>(data + HEADER), size - HEADER);
    return true;
}

// A failed expectation ends the run, which is how a fuzzer learns of it.
inline void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Looks at the first `count` bytes of `input`, which serves `content` and
// fails at byte `fail_at`, and holds what it is shown to that: those bytes,
// or a read error where the fault lies among them. Returns the peek's result.
inline result look_ahead(peeking_source& input, std::string_view content, std::size_t count,
                         std::size_t fail_at)
{
    std::string_view ahead;
    result peeked = input.peek(count, ahead);
    const bool fault_ahead = fail_at < count && fail_at <= content.size();
    if (fault_ahead) {
        require(peeked.what == result::fault::cannot_read);
    } else {
        require(peeked.done() && ahead == content.substr(0, count));
    }
    return peeked;
}

#endif
