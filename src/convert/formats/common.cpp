#include "common.hpp"

#include <algorithm>
#include <cstring>

namespace formats {

result word_input::read(std::uint16_t* words, std::size_t capacity, std::size_t& count)
{
    std::size_t got = 0;
    if (result outcome = in_.read(bytes_.data(), std::min(capacity, BLOCK_WORDS) * WORD_SIZE, got);
        !outcome.done()) {
        return outcome;
    }
    count = whole_words(bytes_.data(), got);
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::uint16_t>(bytes_[WORD_SIZE * i] | bytes_[WORD_SIZE * i + 1] << 8U);
    }
    return {};
}

namespace {

result too_many_words(std::size_t limit, std::string_view what_holds_them)
{
    return result::refused("has more than " + std::to_string(limit) + " colour words: " +
                           std::string(what_holds_them) + " holds " + std::to_string(limit) + " at most");
}

} // namespace

result read_words_up_to(byte_source& input, std::size_t limit, std::string_view what_holds_them,
                        std::vector<std::uint16_t>& words)
{
    word_input words_in(input);
    std::array<std::uint16_t, 1024> block{};
    for (;;) {
        const std::size_t room = limit + 1 - std::min(words.size(), limit + 1);
        const std::size_t wanted = std::min(block.size(), room);
        std::size_t count = 0;
        if (result read = words_in.read(block.data(), wanted, count); !read.done()) {
            return read;
        }
        words.insert(words.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
        if (words.size() > limit) {
            return too_many_words(limit, what_holds_them);
        }
        if (count < wanted) {
            return {};
        }
    }
}

result word_output::write_held()
{
    const std::size_t held = used_;
    used_ = 0;
    return out_.write(reinterpret_cast<const std::uint8_t*>(held_.data()), held);
}

result word_output::make_room()
{
    if (held_.empty()) {
        held_.resize(BLOCK_WORDS * WORD_SIZE);
    } else if (hold_all_) {
        held_.resize(2 * held_.size());
    } else {
        return write_held();
    }
    return {};
}

result word_output::reserve(std::size_t count, char*& room)
{
    const std::size_t needed = WORD_SIZE * count;
    if (!hold_all_ && held_.size() - used_ < needed) {
        if (result written = write_held(); !written.done()) {
            return written;
        }
    }
    if (held_.size() - used_ < needed) {
        held_.resize(std::max(2 * held_.size(), used_ + needed));
    }
    room = held_.data() + used_;
    return {};
}

result word_output::finish()
{
    return write_held();
}

result line_reader::fill()
{
    position_ = 0;
    end_ = 0;
    if (at_end_) {
        return {};
    }
    result read = in_.read(reinterpret_cast<std::uint8_t*>(buffer_.data()), buffer_.size(), end_);
    at_end_ = end_ < buffer_.size();
    return read;
}

result line_reader::next(std::string_view& line, bool& more)
{
    carried_.clear();
    cut_ = false;
    bool any = false;
    more = true;
    for (;;) {
        if (position_ == end_) {
            if (result filled = fill(); !filled.done()) {
                return filled;
            }
            if (end_ == 0) {
                if (!any) {
                    more = false;
                    return {};
                }
                line = carried_; // the last line, with no end
                break;
            }
        }
        any = true;
        const char* start = buffer_.data() + position_;
        const auto* found = static_cast<const char*>(std::memchr(start, '\n', end_ - position_));
        const std::size_t length =
            found != nullptr ? static_cast<std::size_t>(found - start) : end_ - position_;
        position_ += length + (found != nullptr ? 1 : 0);
        if (found != nullptr && carried_.empty()) {
            line = std::string_view(start, length); // the line lies in the buffer: no copy
            break;
        }
        const std::size_t kept = std::min(length, MAX_LINE - std::min(carried_.size(), MAX_LINE));
        cut_ = cut_ || kept < length;
        carried_.append(start, kept);
        if (found != nullptr) {
            line = carried_;
            break;
        }
    }
    end_line(line);
    return {};
}

void line_reader::end_line(std::string_view& line)
{
    if (line.size() > MAX_LINE) {
        line = line.substr(0, MAX_LINE);
        cut_ = true;
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (++number_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
        line.remove_prefix(3);
    }
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

result not_a_palette(std::string_view what)
{
    return result::refused("is not a palette: " + std::string(what));
}

result not_a_palette(std::size_t line, std::string_view what)
{
    return result::refused("is not a palette: line " + std::to_string(line) + ": " + std::string(what));
}

} // namespace formats
