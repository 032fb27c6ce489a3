// Messages as the bytes they are: a POSIX terminal takes UTF-8 as it comes.
#include "printing.hpp"

namespace platform {

void write_message(std::FILE* stream, std::string_view text)
{
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

} // namespace platform
