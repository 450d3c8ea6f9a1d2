#pragma once
// Opening a page in the user's default browser. The desktop's "open" action
// (xdg-open) comes first; if it fails, the command of the default HTML handler's
// desktop entry is started directly. The URL is always one argument of its own and
// never passes through a shell; only http and https addresses are opened.

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velkari {

// Starts programs. Called on a worker thread, never the UI thread.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Runs argv to its end; its exit status, or -1 when it could not start.
    virtual int run(const std::vector<std::string>& argv) = 0;
    // Runs argv to its end and returns its standard output, or nothing on failure.
    virtual std::optional<std::string> capture(const std::vector<std::string>& argv) = 0;
    // Starts argv without waiting for it; false when it could not start.
    virtual bool spawn(const std::vector<std::string>& argv) = 0;
};

class PosixProcessRunner final : public ProcessRunner
{
public:
    int run(const std::vector<std::string>& argv) override;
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

class BrowserLauncher
{
public:
    // dataDirs: where applications/NAME.desktop is looked up; empty means
    // $XDG_DATA_HOME and $XDG_DATA_DIRS.
    explicit BrowserLauncher(ProcessRunner& runner, std::vector<std::string> dataDirs = {});
    // Waits for the launches still under way.
    ~BrowserLauncher();
    BrowserLauncher(const BrowserLauncher&) = delete;
    BrowserLauncher& operator=(const BrowserLauncher&) = delete;

    // Hands the URL to the browser on a worker thread; false when the address is
    // not http or https and nothing was tried. Callers do not wait.
    bool OpenInBrowser(const std::string& url);
    // The same, on the calling thread; true when a browser was started.
    bool openNow(const std::string& url);

private:
    std::optional<std::string> findDesktopFile(const std::string& name) const;

    ProcessRunner& m_runner;
    std::vector<std::string> m_dataDirs;
    std::mutex m_launchesMutex;
    std::vector<std::thread> m_launches;
};

} // namespace velkari
