// A stream buffer straight over an open file of the platform's, so that the
// program needs nothing of a standard library beyond the standard: the
// conversion's blocks go to and from the file as they are, with no copy.
#ifndef PALCONV_OUTPUT_FILE_BUFFER_HPP
#define PALCONV_OUTPUT_FILE_BUFFER_HPP

#include "files.hpp"

#include <streambuf>

class file_buffer : public std::streambuf {
public:
    // Does not take `file` over: the caller closes it, and checks that close.
    explicit file_buffer(platform::native_file file) : file_(file) {}

    // The system's error for the read or write that failed, 0 while none has.
    [[nodiscard]] int error() const { return error_; }

protected:
    // A failed read throws, which is the one way a stream buffer can tell its
    // stream that reading failed rather than ended: the stream catches it and
    // sets badbit.
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    // A failed write returns short, which sets the stream's badbit.
    int_type overflow(int_type byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

private:
    platform::native_file file_;
    char last_read_ = 0;
    int error_ = 0;
};

#endif
