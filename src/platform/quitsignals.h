#pragma once
// SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C) as a request to
// quit, delivered on the thread that made the watcher, through its Qt event loop.
// A signal the process inherited as ignored (nohup, a shell's background job)
// stays ignored. A second signal while the first is still being handled takes
// its default action at once, so an exit that hangs can still be stopped.
// One watcher at a time per process.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace velkari {

class QuitSignals
{
public:
    // onQuit gets the signal number.
    explicit QuitSignals(std::function<void(int signal)> onQuit);
    ~QuitSignals(); // the signals' earlier actions come back
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the watcher could not be set up (no pipe); signals then do what
    // they did before.
    bool active() const { return m_notifier != nullptr; }

private:
    std::function<void(int)> m_onQuit;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velkari
