// What the text writers share: each entry's text made once for every
// 12-bit value, and an output block filled with it.
#ifndef PALCONV_CONVERT_FORMATS_TEXT_WRITER_HPP
#define PALCONV_CONVERT_FORMATS_TEXT_WRITER_HPP

#include "common.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace formats {

// The text of an entry, for every 12-bit value, in WIDTH bytes of which the
// first `length` count.
template <std::size_t WIDTH> struct entry_texts {
    std::vector<std::array<char, WIDTH>> text = std::vector<std::array<char, WIDTH>>(4096);
    std::size_t length = 0;
};

// An output block that entries are copied into, to be written whenever it
// is full().
class text_block {
public:
    static constexpr std::size_t SIZE = 1U << 18U;
    // Room that one append must not exceed.
    static constexpr std::size_t MOST = 64;

    explicit text_block(byte_sink& out) : out_(out), bytes_(SIZE + MOST) {}
    char* end() { return bytes_.data() + used_; }
    void grow(std::size_t count) { used_ += count; }
    void append(const char* text, std::size_t count)
    {
        std::memcpy(end(), text, count);
        grow(count);
    }
    [[nodiscard]] bool full() const { return used_ >= SIZE; }
    result flush()
    {
        const std::size_t used = used_;
        used_ = 0;
        return out_.write(reinterpret_cast<const std::uint8_t*>(bytes_.data()), used);
    }

private:
    byte_sink& out_;
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

// Reads every colour word of `words` and hands each to `put`, which
// appends its entry to `block`; the block is written whenever it fills,
// and at the end.
template <typename Put> result write_entries(byte_source& words, text_block& block, Put put)
{
    word_input input(words);
    std::array<std::uint16_t, 4096> batch{};
    for (;;) {
        std::size_t count = 0;
        if (result read = input.read(batch.data(), batch.size(), count); !read.done()) {
            return read;
        }
        for (std::size_t i = 0; i < count; ++i) {
            put(batch[i]);
            if (block.full()) {
                if (result written = block.flush(); !written.done()) {
                    return written;
                }
            }
        }
        if (count < batch.size()) {
            return block.flush();
        }
    }
}

} // namespace formats

#endif
