// What a run, or any step of it, came to: done, or the one thing that went
// wrong, the file it went wrong with, and the text the message needs. Every
// step returns one and hands on the first that is not done, so that nothing
// is read back later from errno.
//
// The one deferred fault: a read fault met while looking ahead, at the
// first bytes that tell what a file is, is kept by the object that looked
// (peeking_source, palette_reader) and handed back by the read that reaches
// those bytes, so that a run opens its output alike whether its input fails
// in the first bytes or later. Likewise a sink that holds what it is given
// (patching_sink) hands its fault back from finish(). Nothing else is kept
// to be handed back later.
#ifndef PALCONV_CONVERT_RESULT_HPP
#define PALCONV_CONVERT_RESULT_HPP

#include <string>
#include <string_view>
#include <utility>

struct result {
    enum class fault : unsigned char {
        none,
        cannot_open,
        cannot_read,
        cannot_write,
        refused, // the file is not one to take or to replace; `detail` says why
        same_file,
    };
    // The file it is about: the palette or the words read, the file made,
    // the one that words are patched into, or the palette whose colours
    // palfind looks for.
    enum class file : unsigned char { input, output, into, palette };

    fault what = fault::none;
    file about = file::input;
    // For a refusal: the words that follow the quoted file name in the
    // message, such as "is not a palette: line 3: expected three numbers".
    std::string detail;
    // For a refusal that names the file after a verb of its own, a literal
    // such as "won't replace", whose message is `won't replace "NAME":
    // DETAIL`.
    std::string_view action;

    [[nodiscard]] bool done() const { return what == fault::none; }

    static result failed(fault what, file about) { return {what, about, {}, {}}; }
    static result refused(std::string detail, file about = file::input)
    {
        return {fault::refused, about, std::move(detail), {}};
    }
    static result declined(std::string_view action, std::string detail)
    {
        return {fault::refused, file::output, std::move(detail), action};
    }

    // The same fault, told of `other`: a step that reads a file through a
    // source knows it only as its input.
    [[nodiscard]] result of(file other) &&
    {
        about = other;
        return std::move(*this);
    }
};

#endif
