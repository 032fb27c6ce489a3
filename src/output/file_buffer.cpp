/*
 * Block calls go straight to the file through xsgetn() and xsputn(); the single-byte calls
 * underflow() and overflow() are built on them, and one byte of look-ahead is all that is ever
 * held.
 */
#include "file_buffer.hpp"

#include <ios>

file_buffer::int_type file_buffer::underflow()
{
    if (xsgetn(&last_read_, 1) == 0) {
        return traits_type::eof();
    }
    setg(&last_read_, &last_read_, &last_read_ + 1);
    return traits_type::to_int_type(last_read_);
}

// Fills all of `bytes` unless the file ends first.
std::streamsize file_buffer::xsgetn(char* bytes, std::streamsize count)
{
    std::streamsize total = 0;
    // A byte that underflow() fetched and nobody consumed goes first: after a peek, a request for
    // 4 takes 1 here and 3 from the file.
    if (count > 0 && gptr() < egptr()) {
        *bytes = *gptr();
        gbump(1);
        ++total;
    }
    while (total < count) {
        const std::ptrdiff_t got =
            platform::read_some(file_, bytes + total, static_cast<std::size_t>(count - total));
        if (got < 0) {
            error_ = platform::last_error();
            throw std::ios_base::failure("read error");
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

file_buffer::int_type file_buffer::overflow(int_type byte)
{
    // With eof there is no byte to write, and returning eof would signal failure.
    if (traits_type::eq_int_type(byte, traits_type::eof())) {
        return traits_type::not_eof(byte);
    }
    const char one = traits_type::to_char_type(byte);
    return xsputn(&one, 1) == 1 ? byte : traits_type::eof();
}

std::streamsize file_buffer::xsputn(const char* bytes, std::streamsize count)
{
    if (!platform::write_all(file_, bytes, static_cast<std::size_t>(count))) {
        error_ = platform::last_error();
        return 0;
    }
    return count;
}
