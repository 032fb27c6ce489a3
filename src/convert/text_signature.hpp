// Whether a file's first bytes are text, which no palette or picture told
// by its magic number is: a file of colour words or levels seldom passes
// for it, and never one that palconv wrote, whose levels are never 0x0A or
// 0x0D.
#ifndef PALCONV_CONVERT_TEXT_SIGNATURE_HPP
#define PALCONV_CONVERT_TEXT_SIGNATURE_HPP

#include <string_view>

// Whether `head`, a file's first bytes (at most SIGNATURE_HEAD_SIZE of
// them), is UTF-8 text holding a line end. A sequence cut off at the end of
// a full head is taken as text, since the rest of it is in the bytes that
// follow.
bool is_utf8_text(std::string_view head);

// The same for UTF-16 after its byte-order mark, in the order the mark names.
bool is_utf16_text(std::string_view head);

#endif
