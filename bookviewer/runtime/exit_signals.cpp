/*
 * Lets SIGTERM and SIGINT end the viewer after its clean-up, by the self-pipe pattern.
 * InstallExitSignals must run first: it makes a non-blocking pipe and points both signals at a
 * handler that only writes the signal number into it. The main loop waits on ExitSignalFd, reads
 * the number with TakeExitSignal, cleans up, and calls EndBySignal, which re-raises the signal
 * with its default action. The pipe descriptors are the only shared state.
 */
#include "bookviewer/runtime/exit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace bv::viewer {

namespace {

// Read end [0], write end [1]. Both stay -1 until installation, and a non-negative read end makes
// InstallExitSignals return at once.
int g_pipe[2] = {-1, -1};

extern "C" void OnExitSignal(int sig) {
    // errno is restored so code interrupted by the signal still sees its own errno after the
    // write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a request; nothing more is needed.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool InstallExitSignals() {
    if (g_pipe[0] >= 0) return true;
    // O_NONBLOCK keeps the handler and TakeExitSignal from blocking. O_CLOEXEC keeps the
    // descriptors out of programs started with exec.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnExitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes most interrupted system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return true;
}

int ExitSignalFd() {
    return g_pipe[0];
}

int TakeExitSignal() {
    if (g_pipe[0] < 0) return 0;
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    // An empty pipe makes the read fail, so this returns 0.
    return n == 1 ? static_cast<int>(byte) : 0;
}

// The default action is restored and the signal unblocked before raise, so the process dies by sig
// itself. _Exit uses the shell's 128 + sig code.
void EndBySignal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);  // not reached
}

}  // namespace bv::viewer
