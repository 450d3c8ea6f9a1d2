#pragma once
// Opening a page in the user's default browser. The desktop's "open" action
// (xdg-open) comes first; only when it could not start anything is the command of
// the default HTML handler's desktop entry started directly. A launch is done once
// a browser has started: the player never waits for one to exit. The URL is always
// one argument of its own and never passes through a shell; only http and https
// addresses are opened.

#include "ports/listenerports.h"
#include "ports/uiports.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace velkari {

// Starts programs. Called on a worker thread, never the UI thread.
class ProcessRunner
{
public:
    // watch(): the program was still running when the watch ended.
    static constexpr int kStillRunning = -2;

    virtual ~ProcessRunner() = default;
    // Starts argv and watches it for at most `grace`, or until `stop` is requested:
    // its exit status when it ended by then, kStillRunning when it goes on (it is
    // reaped whenever it ends), -1 when it could not start.
    virtual int watch(const std::vector<std::string>& argv, std::chrono::milliseconds grace,
                      std::stop_token stop) = 0;
    // Runs argv to its end and returns its standard output, or nothing on failure.
    virtual std::optional<std::string> capture(const std::vector<std::string>& argv) = 0;
    // Starts argv without waiting for it; false when it could not start.
    virtual bool spawn(const std::vector<std::string>& argv) = 0;
};

class PosixProcessRunner final : public ProcessRunner
{
public:
    int watch(const std::vector<std::string>& argv, std::chrono::milliseconds grace,
              std::stop_token stop) override;
    std::optional<std::string> capture(const std::vector<std::string>& argv) override;
    bool spawn(const std::vector<std::string>& argv) override;
};

bool isWebAddress(const std::string& url);

// Splits a desktop entry's Exec value by the desktop-entry quoting rules and puts
// the URL in place of its file/URL field code (%u %U %f %F), or appends it when
// there is none. Other field codes are dropped; "%%" is a percent sign.
std::vector<std::string> browserCommand(const std::string& exec, const std::string& url);

// The Exec value of a desktop entry file's [Desktop Entry] group, if any.
std::optional<std::string> desktopEntryExec(const std::string& desktopFileText);

// The browser port of the window and of the listener's commands.
class BrowserLauncher final : public Browser, public WebPages
{
public:
    // Called on the launch's worker thread: true when a browser was started.
    using Done = std::function<void(bool started)>;

    // dataDirs: where applications/NAME.desktop is looked up; empty means
    // $XDG_DATA_HOME and $XDG_DATA_DIRS. grace: how long xdg-open has to fail
    // before it counts as having started a browser (in its generic mode it runs the
    // browser itself and only ends with it).
    explicit BrowserLauncher(ProcessRunner& runner, std::vector<std::string> dataDirs = {},
                             std::chrono::milliseconds grace = std::chrono::seconds(3));
    // Stops watching the launches under way and joins their threads; the browsers
    // they started go on.
    ~BrowserLauncher();
    BrowserLauncher(const BrowserLauncher&) = delete;
    BrowserLauncher& operator=(const BrowserLauncher&) = delete;

    // Hands the URL to the browser on a worker thread; false when the address is
    // not http or https and nothing was tried. Callers do not wait; `done` hears
    // the outcome.
    bool OpenInBrowser(const std::string& url, Done done);
    bool OpenInBrowser(const std::string& url) override { return OpenInBrowser(url, {}); }
    // The same, on the calling thread; true when a browser was started.
    bool openNow(const std::string& url, std::stop_token stop = {});

    // Launch threads not yet joined (finished ones are joined at the next launch).
    std::size_t launchesKept();

private:
    struct Launch
    {
        std::jthread thread;
        std::atomic<bool> finished{false};
    };

    std::optional<std::string> findDesktopFile(const std::string& name) const;
    void joinFinished();

    ProcessRunner& m_runner;
    std::vector<std::string> m_dataDirs;
    std::chrono::milliseconds m_grace;
    std::mutex m_launchesMutex;
    std::list<Launch> m_launches;
};

} // namespace velkari
