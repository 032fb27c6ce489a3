// Paths echoed as UTF-8, whatever UTF-16 they hold.
#include "arguments.hpp"

namespace fs = std::filesystem;

namespace platform {

namespace {

void append_utf8(std::string& text, char32_t code_point)
{
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | code_point >> 6);
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += static_cast<char>(0xE0 | code_point >> 12);
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code_point >> 18);
        text += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

} // namespace

std::string display_name(const fs::path& path)
{
    const std::wstring& name = path.native();
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = name[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (name[++i] - 0xDC00U));
        } else {
            append_utf8(text, high || low ? 0xFFFD : unit); // a surrogate without its other half
        }
    }
    return text;
}

} // namespace platform
