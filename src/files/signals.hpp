// What signals do while the program has a named file of its own on disk:
// remove it, then end as the signal would have ended the program.
#ifndef PALCONV_OUTPUT_SIGNALS_HPP
#define PALCONV_OUTPUT_SIGNALS_HPP

#include "files.hpp"

#ifndef _WIN32
#include <csignal>
#endif

namespace platform {

// Sets up, once at the start, what the program's signals do before it has
// a file of its own to remove: writing past a file-size limit is an error,
// and as process 1 of a PID namespace every ending signal ends it.
void prepare_signals();

// Holds those signals back for its lifetime, so that a file and the record
// of its name never disagree when a handler looks. Keeps errno.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
#ifndef _WIN32
    sigset_t previous_;
    bool held_ = false; // whether the kernel took the hold, so that there is a mask to put back
#endif
};

// Records the file `name` in `directory`, to be removed if a signal ends the
// program; the first call sets up every signal whose default is to end the
// program to do that, and a signal the caller ignores stays ignored. Call
// both with signals held.
void remember_temporary(native_file directory, const char* name);
void forget_temporary();

} // namespace platform

#endif
