// Every signal whose default is to end the program removes the program's
// named file first, then ends it as it would have: a signal that dumps core
// still does. While the program has no named file, the signals keep what
// they had: there is nothing to remove.
#include "signals.hpp"

#include "kernel_signals.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The ones that stop, continue or are ignored by default, and the two that
// cannot be caught, are left as they are.
constexpr std::array standard_ending_signals = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGSYS,  SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

bool is_ending(int signal_number)
{
    return std::find(standard_ending_signals.begin(), standard_ending_signals.end(), signal_number) !=
               standard_ending_signals.end() ||
           (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) || is_reserved(signal_number);
}

signal_mask ending_mask()
{
    signal_mask set = empty_mask();
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (is_ending(signal_number)) {
            add_signal(set, signal_number);
        }
    }
    return set;
}

// For the C library's sigaction, which would not take the reserved ones.
sigset_t ending_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (is_ending(signal_number) && !is_reserved(signal_number)) {
            sigaddset(&set, signal_number);
        }
    }
    return set;
}

// What each signal did before, put back before it is raised again: the
// default, or a handler of whoever started the program (a sanitizer's).
std::array<struct sigaction, NSIG> previous_actions;

// Written only while the ending signals are held, so the handler never sees
// it half made.
int temporary_directory = -1;
std::array<char, NAME_MAX + 1> temporary_name;
volatile std::sig_atomic_t have_temporary = 0;

extern "C" void remove_and_end(int signal_number)
{
    const int saved_errno = errno;
    if (have_temporary != 0) {
        // Nothing more can be done about a failure here.
        static_cast<void>(unlinkat(temporary_directory, temporary_name.data(), 0));
        have_temporary = 0;
    }
    const struct sigaction& previous = previous_actions[static_cast<std::size_t>(signal_number)];
    bool by_default = true;
    if (is_reserved(signal_number)) {
        by_default = put_back_reserved(signal_number);
    } else {
        sigaction(signal_number, &previous, nullptr);
        by_default = previous.sa_handler == SIG_DFL;
    }
    signal_mask just_this = empty_mask();
    add_signal(just_this, signal_number);
    const bool unblocked = change_mask(SIG_UNBLOCK, &just_this, nullptr);
    // Not raise(), which the C library may refuse for a reserved signal.
    static_cast<void>(kill(getpid(), signal_number));
    // Still held, the signal waits until the handler returns and the mask
    // from before it is put back, then does what it did before: ends the
    // program as it would have, or goes to the handler that was there.
    if (!by_default || (!unblocked && getpid() != 1)) {
        errno = saved_errno;
        return;
    }
    // Reached only where the signal cannot end the process: as process 1 of
    // a PID namespace. End it as a shell reports a death by that signal.
    constexpr int SIGNALLED = 128;
    _exit(SIGNALLED + signal_number);
}

// Called with the ending signals held, so that a signal the caller ignores
// is never handled in the moment before its setting is put back.
void set_handlers_once()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_mask = ending_signal_set();
    bool reserved_set = false;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (!is_ending(signal_number) || is_reserved(signal_number) || signal_number == SIGXFSZ) {
            continue;
        }
        struct sigaction& previous = previous_actions[static_cast<std::size_t>(signal_number)];
        if (sigaction(signal_number, &action, &previous) != 0) {
            continue;
        }
        if (!reserved_set) {
            set_reserved_like(signal_number, ending_mask());
            reserved_set = true;
        }
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            sigaction(signal_number, &previous, nullptr);
        }
    }
}

} // namespace

// `previous_` holds the mask before as change_mask gave it. Where the
// kernel refuses the hold, the run goes on unheld (a signal at just that
// moment may leave the new file behind, as SIGKILL may), and nothing but the
// hold is ever undone: the caller's own mask stays.
signals_held::signals_held()
{
    const int saved_errno = errno;
    static_assert(sizeof(signal_mask) <= sizeof previous_);
    sigemptyset(&previous_);
    const signal_mask ending = ending_mask();
    held_ = change_mask(SIG_BLOCK, &ending, &previous_);
    errno = saved_errno;
}

signals_held::~signals_held()
{
    const int saved_errno = errno;
    // Refused now, the signals stay held to the end of the run.
    if (held_) {
        static_cast<void>(change_mask(SIG_SETMASK, &previous_, nullptr));
    }
    errno = saved_errno;
}

void remember_temporary(native_file directory, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length >= temporary_name.size()) {
        return; // no such name can have been made
    }
    // Not before a named file first exists: a run that never has one needs
    // no handler, and saves setting up some fifty.
    set_handlers_once();
    std::memcpy(temporary_name.data(), name, length + 1);
    temporary_directory = directory;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    have_temporary = 1;
}

void forget_temporary()
{
    have_temporary = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void prepare_signals()
{
    // Writing past a file-size limit then fails with EFBIG, which is
    // reported as any other write error.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    // As process 1 of a PID namespace, a signal without a handler is not
    // delivered at all, so the program could not be stopped but by SIGKILL.
    if (getpid() == 1) {
        const signals_held held;
        set_handlers_once();
    }
}

} // namespace platform
