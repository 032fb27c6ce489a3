#include "kernel_signals.hpp"

#include <unistd.h>
#ifdef PALCONV_RESERVED_SIGNALS
#include <sys/syscall.h>
#endif

namespace platform {

#ifdef PALCONV_RESERVED_SIGNALS

namespace {

// The kernel's first real-time signal.
constexpr int KERNEL_SIGRTMIN = 32;
constexpr std::size_t WORD_BITS = sizeof(unsigned long) * CHAR_BIT;

// The kernel's form of an action on these processors. The flags and the
// restorer are only handed back to the kernel as it gave them.
struct kernel_action {
    void (*handler)(int);
    // cppcheck-suppress unusedStructMember
    unsigned long flags;
    // cppcheck-suppress unusedStructMember
    void (*restorer)();
    signal_mask mask;
};

std::array<kernel_action, NSIG> previous_actions;

bool set_action(int signal_number, const kernel_action* action, kernel_action* previous)
{
    return syscall(SYS_rt_sigaction, signal_number, action, previous, KERNEL_SET_BYTES) == 0;
}

} // namespace

bool is_reserved(int signal_number)
{
    return signal_number >= KERNEL_SIGRTMIN && signal_number < SIGRTMIN;
}

signal_mask empty_mask()
{
    return {};
}

void add_signal(signal_mask& set, int signal_number)
{
    const auto bit = static_cast<std::size_t>(signal_number - 1);
    set[bit / WORD_BITS] |= 1UL << (bit % WORD_BITS);
}

bool change_mask(int how, const void* set, void* previous)
{
    return syscall(SYS_rt_sigprocmask, how, set, previous, KERNEL_SET_BYTES) == 0;
}

void set_reserved_like(int like, const signal_mask& mask)
{
    // As the kernel holds it, with the restorer that a handler returns
    // through, which only the C library knows.
    kernel_action action{};
    if (!set_action(like, nullptr, &action)) {
        return;
    }
    action.mask = mask;
    for (int signal_number = KERNEL_SIGRTMIN; signal_number < SIGRTMIN; ++signal_number) {
        kernel_action& previous = previous_actions[static_cast<std::size_t>(signal_number)];
        if (set_action(signal_number, &action, &previous) && previous.handler == SIG_IGN) {
            static_cast<void>(set_action(signal_number, &previous, nullptr));
        }
    }
}

bool put_back_reserved(int signal_number)
{
    const kernel_action& previous = previous_actions[static_cast<std::size_t>(signal_number)];
    static_cast<void>(set_action(signal_number, &previous, nullptr));
    return previous.handler == SIG_DFL;
}

#else

bool is_reserved(int /*signal_number*/)
{
    return false;
}

signal_mask empty_mask()
{
    signal_mask set;
    sigemptyset(&set);
    return set;
}

void add_signal(signal_mask& set, int signal_number)
{
    sigaddset(&set, signal_number);
}

bool change_mask(int how, const void* set, void* previous)
{
    return sigprocmask(how, static_cast<const sigset_t*>(set), static_cast<sigset_t*>(previous)) == 0;
}

void set_reserved_like(int /*like*/, const signal_mask& /*mask*/) {}

bool put_back_reserved(int /*signal_number*/)
{
    return true;
}

#endif

} // namespace platform
