// On Windows the new file's mark for deletion does what signal handlers do
// on POSIX, so there is nothing to set up.
#include "signals.hpp"

namespace platform {

void prepare_signals() {}

signals_held::signals_held() = default;
signals_held::~signals_held() = default;

void remember_temporary(native_file, const char*) {}
void forget_temporary() {}

} // namespace platform
