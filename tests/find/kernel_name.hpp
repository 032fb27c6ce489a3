// How a test names the kernel whose marks are not the portable loop's.
#ifndef PALCONV_TESTS_FIND_KERNEL_NAME_HPP
#define PALCONV_TESTS_FIND_KERNEL_NAME_HPP

#include "kernels.hpp"

inline const char* name_of(find::kernel way)
{
    switch (way) {
    case find::kernel::portable:
        return "portable";
    case find::kernel::sse:
        return "sse";
    case find::kernel::avx2:
        return "avx2";
    case find::kernel::avx512:
        return "avx512";
    }
    return "?";
}

#endif
