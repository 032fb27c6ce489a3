/*
 * A successful finish() leaves the message empty, a failed one the output.
 */
#include "call.hpp"

namespace web::call {

std::string output;
std::string message;
browser_picture pictures;

std::string_view text(const void* bytes, std::size_t size)
{
    return {static_cast<const char*>(bytes), size};
}

std::string& begin()
{
    // Swapping with a temporary gives up the old buffer, which clear() may keep allocated.
    std::string().swap(output);
    message.clear();
    return output;
}

int finish(const result& outcome, const run_names& names, program_kind program)
{
    if (outcome.done()) {
        return 1;
    }
    message = failure_message(outcome, names, program);
    std::string().swap(output);
    return 0;
}

} // namespace web::call
