// What Adobe's two swatch formats share: names in UTF-16, big-endian and
// ending in a zero, each swatch named as a GIMP palette names its entries.
#ifndef PALCONV_CONVERT_FORMATS_SWATCHES_HPP
#define PALCONV_CONVERT_FORMATS_SWATCHES_HPP

#include "bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// `text`, UTF-8, in UTF-16 code units, at most `most` of them: a byte that
// is no part of a UTF-8 character is U+FFFD, as an editor shows it.
std::u16string utf16_of(std::string_view text, std::size_t most);

// Appends `name`'s code units, big-endian, and the terminating zero.
void put_utf16_name(std::string& out, std::u16string_view name);

// The most bytes store_swatch_name stores.
constexpr std::size_t MOST_SWATCH_NAME = std::size_t{2} * (6 + 20 + 1);

// Stores the name of the swatch at `index`, from 0, "Index 0" as in a GIMP
// palette, at `place`: UTF-16 big-endian and the terminating zero. Returns its
// count of units, the zero included.
std::size_t store_swatch_name(char* place, std::size_t index);

// A source read a block at a time, for readers that take a few bytes at a
// time from a file read straight through the system.
class buffered_source final : public byte_source {
public:
    explicit buffered_source(byte_source& source) : source_(source), held_(BLOCK_SIZE) {}
    // From the block held where it holds them all, the readers' usual case.
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override
    {
        if (count > end_ - next_) {
            return read_on(bytes, count, got);
        }
        std::memcpy(bytes, held_.data() + next_, count);
        next_ += count;
        got = count;
        return {};
    }
    // Drops `count` bytes; `whole` is false where the source ends first.
    result skip(std::uint64_t count, bool& whole);

private:
    // Whether bytes are held, reading the next block when none are.
    bool fill();
    result read_on(std::uint8_t* bytes, std::size_t count, std::size_t& got);

    static constexpr std::size_t BLOCK_SIZE = 64U << 10U;
    byte_source& source_;
    std::vector<std::uint8_t> held_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false; // by the source's end or by a fault
    result fault_;
};

// Whether `input` ends here; a read fault is returned.
result at_end(byte_source& input, bool& ended);

} // namespace formats

#endif
