/*
 * Fills a buffer from an open file, call after call, so that a short count with success means the
 * input ended.
 */
#include "file_source.hpp"

result file_source::read(std::uint8_t* bytes, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        const std::ptrdiff_t some =
            platform::read_some(file_, reinterpret_cast<char*>(bytes) + got, count - got);
        // What came before the failure stays counted in got and read_.
        if (some < 0) {
            return result::failed(result::fault::cannot_read, result::file::input);
        }
        if (some == 0) {
            break;
        }
        got += static_cast<std::size_t>(some);
        read_ += static_cast<std::uint64_t>(some);
    }
    return {};
}
