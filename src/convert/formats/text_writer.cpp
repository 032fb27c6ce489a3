// The one writing loop of the text palettes: each entry's text made once
// for every 12-bit value, copied into an output block that is written
// whenever it fills. A format that counts first has every word read, and
// held, before its header can say how many follow.
#include "text_format.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace formats {

namespace {

// The most bytes that putting one entry's text writes, its index included.
constexpr std::size_t MOST_TEXT = 64;
constexpr std::size_t TEXT_WIDTH = 16;
constexpr std::size_t VALUES = 4096;

// The text of the entry for every 12-bit value, in TEXT_WIDTH bytes so
// that each is copied whole, of which the first `length` count.
struct entry_texts {
    std::vector<std::array<char, TEXT_WIDTH>> text = std::vector<std::array<char, TEXT_WIDTH>>(VALUES);
    std::array<std::uint8_t, VALUES> length{};

    explicit entry_texts(const text_format& format)
    {
        std::string made;
        for (std::size_t value = 0; value < VALUES; ++value) {
            made.clear();
            format.entry_text(decode_colour_word(static_cast<std::uint16_t>(value)), made);
            std::memcpy(text[value].data(), made.data(), made.size());
            length[value] = static_cast<std::uint8_t>(made.size());
        }
    }
};

// "Index K" and a line feed, K counting up from 0: K's last digit counted
// here, the digits before it written by to_chars once every ten entries.
class index_text {
public:
    static constexpr std::size_t WIDTH = 32; // "Index " and the digits before the last, copied whole

    // Appends the line for the next K at `out`, and returns its end.
    char* put(char* out)
    {
        std::memcpy(out, text_.data(), WIDTH);
        out += length_;
        *out++ = static_cast<char>('0' + units_);
        *out++ = '\n';
        if (++units_ == 10) {
            units_ = 0;
            const char* digits_end =
                std::to_chars(text_.data() + PREFIX.size(), text_.data() + WIDTH, ++tens_).ptr;
            length_ = static_cast<std::size_t>(digits_end - text_.data());
        }
        return out;
    }

private:
    static constexpr std::string_view PREFIX = "Index ";

    std::array<char, WIDTH> text_{'I', 'n', 'd', 'e', 'x', ' '};
    std::size_t length_ = PREFIX.size();
    std::uint64_t tens_ = 0;
    unsigned units_ = 0;
};

class text_block {
public:
    static constexpr std::size_t SIZE = 1U << 18U;
    static_assert(TEXT_WIDTH + index_text::WIDTH <= MOST_TEXT, "an entry's copies fit past a block's size");

    text_block(const text_format& format, byte_sink& out)
        : format_(format), texts_(format), out_(out), bytes_(SIZE + MOST_TEXT)
    {
    }

    // Puts the text of each of `count` words, writing each full block.
    result put(const std::uint16_t* words, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t value = words[i] & (VALUES - 1);
            char* out = bytes_.data() + used_;
            std::memcpy(out, texts_.text[value].data(), TEXT_WIDTH);
            out += texts_.length[value];
            if (format_.numbered) {
                out = index_.put(out);
            }
            used_ = static_cast<std::size_t>(out - bytes_.data());
            if (used_ >= SIZE) {
                if (result written = flush(); !written.done()) {
                    return written;
                }
            }
        }
        return {};
    }

    result flush()
    {
        const std::size_t used = used_;
        used_ = 0;
        return out_.write(reinterpret_cast<const std::uint8_t*>(bytes_.data()), used);
    }

private:
    const text_format& format_;
    const entry_texts texts_;
    byte_sink& out_;
    std::vector<char> bytes_;
    std::size_t used_ = 0;
    index_text index_;
};

result write_header(const text_format& format, const write_request& request, std::size_t count)
{
    const std::string header = format.header(request.palette_name, count);
    return request.out.write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
}

} // namespace

result write_text(const text_format& format, const write_request& request)
{
    text_block block(format, request.out);
    if (format.most_entries != 0) {
        std::vector<std::uint16_t> words;
        if (result read = read_words_up_to(request.words, format.most_entries, format.holder, words);
            !read.done()) {
            return read;
        }
        if (result written = write_header(format, request, words.size()); !written.done()) {
            return written;
        }
        if (result put = block.put(words.data(), words.size()); !put.done()) {
            return put;
        }
        return block.flush();
    }
    if (result written = write_header(format, request, 0); !written.done()) {
        return written;
    }
    word_input input(request.words);
    std::array<std::uint16_t, 4096> batch{};
    for (;;) {
        std::size_t count = 0;
        if (result read = input.read(batch.data(), batch.size(), count); !read.done()) {
            return read;
        }
        if (result put = block.put(batch.data(), count); !put.done()) {
            return put;
        }
        if (count < batch.size()) {
            return block.flush();
        }
    }
}

} // namespace formats
