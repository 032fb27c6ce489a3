// The conversions' streams over the module's memory: bytes read where
// they lie, and what is written appended to a string.
#ifndef PALCONV_WEB_STREAM_BUFFERS_HPP
#define PALCONV_WEB_STREAM_BUFFERS_HPP

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

namespace web {

// The bytes at `bytes` read as a stream, without a copy.
class memory_buffer : public std::streambuf {
public:
    memory_buffer(const std::uint8_t* bytes, std::size_t size)
    {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): a get area is only read
        char* start = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        setg(start, start, start + size);
    }
};

// What is written, appended to `bytes` as it comes, with no copy made at
// the end; the conversions write in blocks.
class string_buffer : public std::streambuf {
public:
    explicit string_buffer(std::string& bytes) : bytes_(bytes) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        bytes_.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type byte) override
    {
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            bytes_.push_back(traits_type::to_char_type(byte));
        }
        return traits_type::not_eof(byte);
    }

private:
    std::string& bytes_;
};

} // namespace web

#endif
