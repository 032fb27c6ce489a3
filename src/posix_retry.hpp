// Calls that a signal can interrupt are made again: a handled signal that
// does not end the program must not fail the run.
#ifndef PALCONV_POSIX_RETRY_HPP
#define PALCONV_POSIX_RETRY_HPP

#include <cerrno>

namespace platform {

template <typename Call> auto again_if_interrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

} // namespace platform

#endif
