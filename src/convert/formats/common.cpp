#include "common.hpp"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace formats {

std::size_t word_input::read(std::uint16_t* words, std::size_t capacity)
{
    capacity = std::min(capacity, WORD_BLOCK);
    in_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(capacity * WORD_SIZE));
    auto count = static_cast<std::size_t>(in_.gcount());
    if (count % WORD_SIZE != 0) {
        bytes_[count++] = 0; // the high byte of a lone last byte
    }
    count /= WORD_SIZE;
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::uint16_t>(bytes_[WORD_SIZE * i] | bytes_[WORD_SIZE * i + 1] << 8U);
    }
    return count;
}

bool word_input::failed() const
{
    return in_.bad();
}

namespace {

result too_many_words(std::size_t limit, std::string_view what_holds_them)
{
    return result::refused("has more than " + std::to_string(limit) + " colour words: " +
                           std::string(what_holds_them) + " holds " + std::to_string(limit) + " at most");
}

} // namespace

result read_words_up_to(std::istream& input, std::size_t limit, std::string_view what_holds_them,
                        std::vector<std::uint16_t>& words)
{
    word_input words_in(input);
    std::array<std::uint16_t, 1024> block{};
    for (;;) {
        const std::size_t room = limit + 1 - std::min(words.size(), limit + 1);
        const std::size_t count = words_in.read(block.data(), std::min(block.size(), room));
        words.insert(words.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
        if (words.size() > limit) {
            return read_failure_or(input, too_many_words(limit, what_holds_them));
        }
        if (count == 0) {
            return read_failure_or(input, {});
        }
    }
}

void word_output::make_room()
{
    if (held_.empty()) {
        held_.resize(WORD_BLOCK * WORD_SIZE);
    } else if (hold_all_) {
        held_.resize(2 * held_.size());
    } else {
        out_.write(held_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
}

char* word_output::reserve(std::size_t count)
{
    const std::size_t needed = WORD_SIZE * count;
    if (!hold_all_ && held_.size() - used_ < needed) {
        out_.write(held_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
    if (held_.size() - used_ < needed) {
        held_.resize(std::max(2 * held_.size(), used_ + needed));
    }
    return held_.data() + used_;
}

void word_output::finish()
{
    out_.write(held_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

bool line_reader::fill()
{
    if (at_end_) {
        return false;
    }
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    position_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    at_end_ = end_ == 0;
    return !at_end_;
}

bool line_reader::next(std::string_view& line)
{
    carried_.clear();
    cut_ = false;
    bool any = false;
    for (;;) {
        if (position_ == end_ && !fill()) {
            if (!any || in_.bad()) {
                return false;
            }
            line = carried_; // the last line, with no end
            break;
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
    return true;
}

bool line_reader::failed() const
{
    return in_.bad();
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

result finish_lines(const line_reader& lines, word_output& words)
{
    if (lines.failed()) {
        return result::failed(result::outcome::cannot_read_input);
    }
    words.finish();
    return {};
}

result read_failure_or(const std::istream& input, result otherwise)
{
    return input.bad() ? result::failed(result::outcome::cannot_read_input) : std::move(otherwise);
}

} // namespace formats
