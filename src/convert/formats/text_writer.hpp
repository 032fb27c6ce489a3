// What the text writers share: each entry's text made once for every
// 12-bit value, and an output block filled with it.
#ifndef PALCONV_CONVERT_FORMATS_TEXT_WRITER_HPP
#define PALCONV_CONVERT_FORMATS_TEXT_WRITER_HPP

#include "common.hpp"

#include <array>
#include <cstring>
#include <ostream>
#include <vector>

namespace formats {

// The text of an entry, for every 12-bit value, in WIDTH bytes of which the
// first `length` count.
template <std::size_t WIDTH> struct entry_texts {
    std::vector<std::array<char, WIDTH>> text = std::vector<std::array<char, WIDTH>>(4096);
    std::size_t length = 0;
};

// An output block that entries are copied into and that is written when
// it is nearly full.
class text_block {
public:
    static constexpr std::size_t SIZE = 1U << 18U;
    // Room that one append must not exceed.
    static constexpr std::size_t MOST = 64;

    explicit text_block(std::ostream& out) : out_(out), bytes_(SIZE + MOST) {}
    char* end() { return bytes_.data() + used_; }
    void grow(std::size_t count)
    {
        used_ += count;
        if (used_ >= SIZE) {
            flush();
        }
    }
    void append(const char* text, std::size_t count)
    {
        std::memcpy(end(), text, count);
        grow(count);
    }
    void flush()
    {
        out_.write(bytes_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    std::ostream& out_;
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

} // namespace formats

#endif
