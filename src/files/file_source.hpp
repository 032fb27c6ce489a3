// An open file of the platform's read as a byte source.
#ifndef PALCONV_OUTPUT_FILE_SOURCE_HPP
#define PALCONV_OUTPUT_FILE_SOURCE_HPP

#include "bytes.hpp"
#include "files.hpp"

class file_source final : public byte_source {
public:
    // Does not take `file` over: its owner closes it.
    explicit file_source(platform::native_file file) : file_(file) {}

    // Reads until `count` bytes have come or the file ends: a pipe or a
    // terminal hands out what it has, and that is not yet the end.
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override;

    // How many bytes all reads have brought.
    [[nodiscard]] std::uint64_t bytes_read() const { return read_; }

private:
    platform::native_file file_;
    std::uint64_t read_ = 0;
};

#endif
