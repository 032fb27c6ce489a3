// What Adobe's two swatch formats share: names in UTF-16, big-endian and
// ending in a zero, each swatch named as a GIMP palette names its entries.
#ifndef PALCONV_CONVERT_FORMATS_SWATCHES_HPP
#define PALCONV_CONVERT_FORMATS_SWATCHES_HPP

#include "bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// `text`, UTF-8, in UTF-16 code units, at most `most` of them: a byte that
// is no part of a UTF-8 character is U+FFFD, as an editor shows it.
std::u16string utf16_of(std::string_view text, std::size_t most);

// Appends `name`'s code units, big-endian, and the terminating zero.
void put_utf16_name(std::string& out, std::u16string_view name);

// The name of the swatch at `index`, from 0: "Index 0", as in a GIMP palette.
std::u16string swatch_name(std::size_t index);

// A source read a block at a time, for readers that take a few bytes at a
// time from a file read straight through the system.
class buffered_source final : public byte_source {
public:
    explicit buffered_source(byte_source& source) : source_(source), held_(BLOCK_SIZE) {}
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override;

private:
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
