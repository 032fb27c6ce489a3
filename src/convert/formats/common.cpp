/*
 * Moves colour words and bytes between a palette's streams and its reader or writer, and words the
 * refusals. Input is taken in bounded blocks, and a read that gives less than was asked for is
 * taken as the end of the input. On the way out, words gather in one buffer that is written when
 * it fills or, if all are held, doubled until finish() writes it.
 */
#include "common.hpp"

#include <algorithm>
#include <array>
#include <string>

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
        words[i] = word_at(bytes_, WORD_SIZE * i);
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
        // Room for one word past the limit tells a full palette from an overfull one: with a limit
        // of 256 the first read asks for 257, and getting 256 ends it as done. The inner min keeps
        // the subtraction from wrapping below zero.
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

result read_exactly(byte_source& input, std::uint8_t* bytes, std::size_t count, std::string_view where)
{
    std::size_t got = 0;
    if (result read = input.read(bytes, count, got); !read.done()) {
        return read;
    }
    return got == count ? result{} : not_a_palette(std::string(where) + " is cut short");
}

result skip(byte_source& input, std::uint64_t count, std::string_view where)
{
    std::array<std::uint8_t, 4096> scratch{};
    while (count > 0) {
        // The smaller is taken in 64 bits, before the cast, so a huge count is not cut off first.
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        if (result read = read_exactly(input, scratch.data(), step, where); !read.done()) {
            return read;
        }
        count -= step;
    }
    return {};
}

result word_output::write_held()
{
    const std::size_t held = used_;
    // Emptied before the write, so the block is dropped even if the write fails.
    used_ = 0;
    return out_.write(reinterpret_cast<const std::uint8_t*>(held_.data()), held);
}

result word_output::added(std::size_t count)
{
    used_ += WORD_SIZE * count;
    if (used_ < held_.size()) {
        return {};
    }
    if (hold_all_) {
        // Doubling leaves room() at least one again. It may move the buffer, so a pointer from
        // end() must be fetched anew after each call.
        held_.resize(2 * held_.size());
        return {};
    }
    return write_held();
}

result word_output::finish()
{
    return write_held();
}

std::string_view trim(std::string_view text)
{
    // Only spaces and tabs go, so a carriage return stays; text that is all blanks ends up empty.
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
