/*
 * Turns quit signals into ordinary calls through a pipe: onSignal writes the signal number, and
 * the notifier reads it on the event loop and calls m_onQuit. The state is global because a signal
 * handler receives no object.
 */
#include "platform/quitsignals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velkari {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_pending{false};
struct sigaction g_before[kSignals.size()];
bool g_installed[kSignals.size()] = {};

// Only async-signal-safe calls here.
extern "C" void onSignal(int signal)
{
    // The flag stays set until a new watcher is made. The raised signal is blocked inside its own
    // handler and strikes on return.
    if (g_pending.exchange(true)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> onQuit) : m_onQuit(std::move(onQuit))
{
    // Non-blocking, so the handler cannot hang on a full pipe and the read loop ends on an empty
    // one.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_pending = false;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) {
            if (m_onQuit)
                m_onQuit(byte);
        }
    });
    // Installed last, when the pipe already has its reader.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction now
        {
        };
        if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, &g_before[i]) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    // Restored before the pipe closes, so no handler writes to a closed descriptor.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_before[i], nullptr);
        g_installed[i] = false;
    }
    m_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace velkari
