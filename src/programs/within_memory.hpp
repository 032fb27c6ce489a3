// Running out of memory, caught at each program's edge: the runs below
// are built without exceptions for the page, and never catch it.
#ifndef PALCONV_PROGRAMS_WITHIN_MEMORY_HPP
#define PALCONV_PROGRAMS_WITHIN_MEMORY_HPP

#include "result.hpp"

#include <new>

// Runs `run`, which returns a result, and tells running out of memory as a
// read fault of the input, whose size is what asked for the memory: the
// output, not yet in place, is then left as it was.
template <typename run_type> result within_memory(run_type run)
{
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return result::failed(result::fault::cannot_read, result::file::input);
    }
}

#endif
