// What the signal handling does where the kernel refuses to change the
// signal mask, as a seccomp filter can make it. Each case runs in a child
// of its own, which alone keeps the filter.
#include "signals.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int NO_FILTER = 77; // the child could not refuse anything

sock_filter statement(std::uint32_t code, std::uint32_t value)
{
    return {static_cast<std::uint16_t>(code), 0, 0, value};
}

sock_filter skip_unless_equal(std::uint32_t value, std::uint8_t skipped)
{
    return {static_cast<std::uint16_t>(BPF_JMP | BPF_JEQ | BPF_K), 0, skipped, value};
}

// Makes every rt_sigprocmask with `how` (SIG_BLOCK, SIG_UNBLOCK or
// SIG_SETMASK) fail with EPERM from now on, and nothing else.
bool refuse_mask_changes(int how)
{
    // The low word of the first argument.
    constexpr auto how_word = static_cast<std::uint32_t>(offsetof(seccomp_data, args)) +
                              (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0U : 4U);
    sock_filter filter[] = {
        statement(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))),
        skip_unless_equal(SYS_rt_sigprocmask, 3),
        statement(BPF_LD | BPF_W | BPF_ABS, how_word),
        skip_unless_equal(static_cast<std::uint32_t>(how), 1),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` in a child and returns its wait status, waiting 30 seconds at
// most; the child's exit status is what `body` returns.
int in_child(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = -1;
    const std::time_t deadline = std::time(nullptr) + 30;
    while (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
        if (std::time(nullptr) > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the child did not end";
            break;
        }
        usleep(10000);
    }
    return status;
}

bool is_blocked(int signal_number)
{
    sigset_t current;
    sigemptyset(&current);
    return sigprocmask(SIG_SETMASK, nullptr, &current) == 0 && sigismember(&current, signal_number) == 1;
}

TEST(SignalsTest, RefusedHoldLeavesTheCallersMask)
{
    // The caller had SIGUSR1 blocked; a hold that never took must not undo
    // that as it ends.
    const int status = in_child([] {
        sigset_t caller;
        sigemptyset(&caller);
        sigaddset(&caller, SIGUSR1);
        if (sigprocmask(SIG_BLOCK, &caller, nullptr) != 0 || !refuse_mask_changes(SIG_BLOCK)) {
            return NO_FILTER;
        }
        {
            const platform::signals_held held;
        }
        return is_blocked(SIGUSR1) ? 0 : 1;
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_FILTER) {
        GTEST_SKIP() << "no seccomp filter here";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST(SignalsTest, SignalThatCannotBeUnblockedStillEndsTheProgramAsItWould)
{
    // The handler removes the file and hands the signal back; held still,
    // it ends the program once the handler returns, killed by that signal.
    char directory_name[] = "signals_test.XXXXXX";
    ASSERT_NE(mkdtemp(directory_name), nullptr);
    const std::string directory(directory_name);
    const std::string file = directory + "/new.tmp";
    const int status = in_child([&] {
        const int held_directory = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (held_directory < 0 || made < 0 || close(made) != 0) {
            return 2;
        }
        {
            const platform::signals_held held;
            platform::remember_temporary(held_directory, "new.tmp");
        }
        if (!refuse_mask_changes(SIG_UNBLOCK)) {
            return NO_FILTER;
        }
        kill(getpid(), SIGTERM);
        return 3; // SIGTERM did not end the program
    });
    const bool left = access(file.c_str(), F_OK) == 0;
    static_cast<void>(unlink(file.c_str()));
    static_cast<void>(rmdir(directory.c_str()));
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_FILTER) {
        GTEST_SKIP() << "no seccomp filter here";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_FALSE(left) << "the new file was left";
}

} // namespace
