// Reading a palette back in two steps: its first bytes, which tell its
// format, before the output is touched; then the whole of it.
#include "codecs.hpp"
#include "formats.hpp"
#include "refusals.hpp"
#include "signatures.hpp"

result palette_reader::start(std::optional<palette_format> forced, std::string_view file_name,
                             peeking_source& input, std::optional<std::uint64_t> size)
{
    input_ = &input;
    size_ = size;
    std::string_view head;
    // A read fault is told by finish(), as one later in the input would
    // be, so that the output is opened alike.
    if (head_fault_ = input.peek(SIGNATURE_HEAD_SIZE, head); !head_fault_.done()) {
        return {};
    }
    format_ = forced ? *forced : formats::told_format(head, size, file_name);
    if (!forced) {
        if (result checked = check_palette(format_, head); !checked.done()) {
            return checked;
        }
    }
    switch (format_) {
    case palette_format::raw:
        return formats::check_raw(size);
    case palette_format::act:
        return formats::check_act(size);
    default:
        return {};
    }
}

// cppcheck-suppress constParameter ; the reader writes the words into it
result palette_reader::finish(byte_sink& words)
{
    if (!head_fault_.done()) {
        return head_fault_;
    }
    return formats::reader_for(format_)({*input_, words, size_, pictures_});
}
