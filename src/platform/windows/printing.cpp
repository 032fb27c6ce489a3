// Messages on a console as UTF-16, since the bytes of UTF-8 reach a console
// through its code page, and a C library that writes them a few at a time
// splits characters even under code page 65001; anywhere else as the UTF-8
// bytes they are.
#include "printing.hpp"

#include <windows.h>

#include <climits>
#include <io.h>
#include <string>

namespace platform {

namespace {

// Old consoles refuse a single write of more than 64 KiB.
constexpr std::size_t MOST_UNITS_AT_ONCE = 8192;

// The console that `stream` writes to, or null where it writes to a file, a
// pipe, a device or nowhere.
HANDLE console_of(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// `text` as UTF-16 with CR LF line ends, as the stream's text mode would
// have ended them; U+FFFD for any byte that is not UTF-8.
std::wstring console_text(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (const char byte : text) {
        if (byte == '\n') {
            lines += '\r';
        }
        lines += byte;
    }
    if (lines.empty() || lines.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int bytes = static_cast<int>(lines.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, lines.data(), bytes, nullptr, 0);
    std::wstring wide(units > 0 ? static_cast<std::size_t>(units) : 0, L'\0');
    if (units > 0) {
        wide.resize(
            static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, lines.data(), bytes, &wide[0], units)));
    }
    return wide;
}

// Writes `text` in pieces that no console refuses, never splitting a
// surrogate pair between two of them.
void write_console(HANDLE console, const std::wstring& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t count = text.size() - at < MOST_UNITS_AT_ONCE ? text.size() - at : MOST_UNITS_AT_ONCE;
        if (count > 1 && IS_HIGH_SURROGATE(text[at + count - 1])) {
            --count;
        }
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

} // namespace

void write_message(std::FILE* stream, std::string_view text)
{
    // What the stream holds was written before, and goes first.
    static_cast<void>(std::fflush(stream));
    if (const HANDLE console = console_of(stream)) {
        write_console(console, console_text(text));
        return;
    }
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

} // namespace platform
