// Where a run's output goes: a sink that is opened before the first byte
// is written and finished after the last, each host's in its own way. The
// programs make a new file that takes the old one's place only when
// finished; the page keeps the bytes in memory.
#ifndef PALCONV_RUN_OUTPUT_END_HPP
#define PALCONV_RUN_OUTPUT_END_HPP

#include "bytes.hpp"
#include "result.hpp"

class output_end {
public:
    // Makes the place the output goes: done, or the output's fault.
    virtual result open() = 0;
    // What the output is written through, once opened.
    virtual byte_sink& sink() = 0;
    // Puts the whole output in place: done, or the output's fault.
    virtual result finish() = 0;

protected:
    output_end() = default;
    output_end(const output_end&) = default;
    output_end& operator=(const output_end&) = default;
    ~output_end() = default;
};

// The output kept in a string, which must outlive it, as the page keeps it.
class memory_end final : public output_end {
public:
    explicit memory_end(std::string& bytes) : sink_(bytes) {}
    result open() override { return {}; }
    byte_sink& sink() override { return sink_; }
    result finish() override { return {}; }

private:
    string_sink sink_;
};

#endif
