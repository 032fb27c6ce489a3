// What every call into the module shares: the output or the message it
// leaves for the page, which stay until the next call, and the picture
// handed over for the palette read next.
#ifndef PALCONV_WEB_CALL_HPP
#define PALCONV_WEB_CALL_HPP

#include "browser_picture.hpp"
#include "messages.hpp"
#include "result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#define PALCONV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace web::call {

extern std::string output;
extern std::string message;
extern browser_picture pictures;

// `size` bytes at `bytes`, as the page placed them.
std::string_view text(const void* bytes, std::size_t size);

// Begins a call: what the last one made is let go first, so that no two
// outputs are held at once. Returns the output, empty.
std::string& begin();

// Ends a call: 1 and the output kept when done, 0 and the message when
// refused, in the words `program` prints before its usage text; where
// palconv and unpalconv spell a message apart, in unpalconv's, which is
// spelt as every other message is.
int finish(const result& outcome, const run_names& names, program_kind program = program_kind::unpalconv);

} // namespace web::call

#endif
