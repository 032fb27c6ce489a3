// The signal mask as the kernel keeps it, and the signals the C library
// keeps for itself. glibc reserves the real-time signals below SIGRTMIN (32
// and 33) for its threads: its sigaction refuses them and its sigprocmask
// leaves them out, yet by default they end the program like any other. The
// program starts no threads, so it handles and holds them through the
// kernel's own calls, on the processors whose form of an action is known.
#ifndef PALCONV_PLATFORM_LINUX_KERNEL_SIGNALS_HPP
#define PALCONV_PLATFORM_LINUX_KERNEL_SIGNALS_HPP

#include <array>
#include <climits>
#include <csignal>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) ||                  \
    defined(__s390x__) || defined(__powerpc64__)
#define PALCONV_RESERVED_SIGNALS 1
#endif

namespace platform {

bool is_reserved(int signal_number);

// A set of signals as change_mask takes it: the kernel's own where the
// reserved signals are handled, so that it holds those too.
#ifdef PALCONV_RESERVED_SIGNALS
constexpr std::size_t KERNEL_SET_BYTES = NSIG / 8;
using signal_mask = std::array<unsigned long, KERNEL_SET_BYTES / sizeof(unsigned long)>;
#else
using signal_mask = sigset_t;
#endif

// These three are async-signal-safe. `set` and `previous` are signal_masks,
// or a sigset_t, which is at least as large. change_mask returns false where
// the kernel refused the change, which leaves the mask and `previous` as
// they were.
signal_mask empty_mask();
void add_signal(signal_mask& set, int signal_number);
bool change_mask(int how, const void* set, void* previous);

// Gives every reserved signal the action the C library set for `like` a
// moment ago, with `mask` held while it runs; a reserved signal the caller
// ignores stays ignored. Does nothing where no signal is reserved.
void set_reserved_like(int like, const signal_mask& mask);

// Puts back what the reserved `signal_number` did before set_reserved_like;
// returns whether that was the default. Async-signal-safe.
bool put_back_reserved(int signal_number);

} // namespace platform

#endif
