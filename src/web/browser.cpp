/*
 * Starts the desktop's browser on a web address and keeps track of the threads that do so.
 * OpenInBrowser checks the address and adds a Launch whose thread runs openNow. That tries
 * xdg-open through the ProcessRunner and, if it fails, asks xdg-mime for the HTML handler, finds
 * its desktop entry and spawns the command built from it. m_launchesMutex guards the list of
 * launches, while a worker reports its end through an atomic flag without taking that mutex. Child
 * processes are reaped with waitpid, either in the call that started them or on a detached thread.
 */
#include "web/browser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velkari {

namespace {

// The pointers refer into the strings of argv, so argv must outlive the result and stay unchanged.
// The closing null is how the spawn call finds the end of the arguments.
std::vector<char*> cArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts argv with its standard input on /dev/null and, when stdoutFd is not -1,
// its standard output on that descriptor; -1 when it could not start.
pid_t start(const std::vector<std::string>& argv, int stdoutFd = -1)
{
    if (argv.empty())
        return -1;
    auto args = cArgv(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made on descriptor 1 does not inherit close-on-exec, so the program keeps its
    // output even though the pipe's own descriptors close when it starts.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH and returns an error number instead of setting
    // errno, hence the test on r.
    const int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Blocks until the process ends. A signal that interrupts the wait only restarts it; a process
// killed by a signal has no exit status and gives -1.
int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string trim(const std::string& s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

// Polls without blocking, so both the deadline and a stop request are noticed within about 20 ms.
// The process is checked before the deadline, so even a grace of zero looks at it once.
int PosixProcessRunner::watch(const std::vector<std::string>& argv, std::chrono::milliseconds grace,
                              std::stop_token stop)
{
    const pid_t pid = start(argv);
    if (pid < 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The thread captures only the pid, so it may outlive this runner.
    std::thread([pid] { waitFor(pid); }).detach(); // reap it whenever it ends
    return kStillRunning;
}

std::optional<std::string> PosixProcessRunner::capture(const std::vector<std::string>& argv)
{
    int fds[2];
    // Close-on-exec keeps a program started at the same moment by another thread from inheriting
    // the write end, which would hold back the end of file below.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The parent must drop its own write end before reading, or read would never report the end of
    // the output.
    pid_t pid = start(argv, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Waiting comes after the pipe is drained: a program with more output than the pipe holds
    // would otherwise block on writing while we block on its exit. Output is discarded unless the
    // status is 0.
    if (waitFor(pid) != 0)
        return std::nullopt;
    return out;
}

bool PosixProcessRunner::spawn(const std::vector<std::string>& argv)
{
    pid_t pid = start(argv);
    if (pid < 0)
        return false;
    std::thread([pid] { waitFor(pid); }).detach(); // reap it whenever it ends
    return true;
}

bool isWebAddress(const std::string& url)
{
    auto startsWith = [&](const char* prefix) {
        std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://"))
        return false;
    // The unsigned type matters: as negative chars, bytes from 0x80 up would count as control
    // characters and be refused.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Works in two passes, first splitting into words and then expanding the codes, so a code is seen
// only after quotes are gone. For example, "my app" -n %u with its quotes gives three arguments:
// my app, -n and the address.
std::vector<std::string> browserCommand(const std::string& exec, const std::string& url)
{
    // Split into arguments: double quotes group, backslash escapes inside quotes.
    std::vector<std::pair<std::string, bool>> words; // text, was quoted
    std::string word;
    bool inWord = false, quoted = false, inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            inQuotes = quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.emplace_back(word, quoted);
            word.clear();
            inWord = quoted = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.emplace_back(word, quoted);

    std::vector<std::string> argv;
    bool placed = false;
    for (auto& [w, wasQuoted] : words) {
        (void)wasQuoted;
        std::string out;
        bool isUrlCode = false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // A percent sign at the very end of a word has no code after it and is kept as it is.
            if (w[i] != '%' || i + 1 >= w.size()) {
                out += w[i];
                continue;
            }
            char code = w[++i];
            if (code == '%')
                out += '%';
            else if (code == 'u' || code == 'U' || code == 'f' || code == 'F')
                isUrlCode = true;
            // other field codes (%i %c %k and deprecated ones) expand to nothing
        }
        // The address replaces the whole word, so --url=%u yields just the address. A second word
        // with such a code is dropped, because placed is already set.
        if (isUrlCode) {
            if (argv.empty())
                return {}; // no program before the address: nothing to run
            if (!placed)
                argv.push_back(url); // the URL is its own argument, whatever surrounds it
            placed = true;
        } else if (!out.empty()) {
            argv.push_back(out);
        }
    }
    if (!placed && !argv.empty())
        argv.push_back(url);
    return argv;
}

std::optional<std::string> desktopEntryExec(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = (line == "[Desktop Entry]");
            continue;
        }
        // The "=" is checked after trimming, so "Exec = prog" matches while a longer key such as
        // "ExecOther=" does not. The first match in the group wins.
        if (inGroup && line.rfind("Exec", 0) == 0) {
            std::string rest = trim(line.substr(4));
            if (!rest.empty() && rest[0] == '=')
                return trim(rest.substr(1));
        }
    }
    return std::nullopt;
}

BrowserLauncher::BrowserLauncher(ProcessRunner& runner, std::vector<std::string> dataDirs,
                                 std::chrono::milliseconds grace)
    : m_runner(runner), m_dataDirs(std::move(dataDirs)), m_grace(grace)
{
    // The user's own directory goes in first, so its entry wins over a system one of the same
    // name. Variables that are set but empty count as unset.
    if (m_dataDirs.empty()) {
        const char* home = std::getenv("XDG_DATA_HOME");
        if (home && *home)
            m_dataDirs.emplace_back(home);
        else if (const char* h = std::getenv("HOME"); h && *h)
            m_dataDirs.push_back(std::string(h) + "/.local/share");
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        std::string list = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
        std::stringstream ss(list);
        std::string d;
        while (std::getline(ss, d, ':'))
            if (!d.empty())
                m_dataDirs.push_back(d);
    }
}

std::optional<std::string> BrowserLauncher::findDesktopFile(const std::string& name) const
{
    // A handler name is a file name, never a path.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    for (const auto& dir : m_dataDirs) {
        std::ifstream in(dir + "/applications/" + name);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
    }
    return std::nullopt;
}

// A stop request makes watch return kStillRunning, which counts as started, so a launch stopped
// during the grace does not go on to the fallback.
bool BrowserLauncher::openNow(const std::string& url, std::stop_token stop)
{
    if (!isWebAddress(url))
        return false;
    // Still running after the grace is a browser in xdg-open's foreground: started.
    const int status = m_runner.watch({"xdg-open", url}, m_grace, stop);
    if (status == 0 || status == ProcessRunner::kStillRunning)
        return true;
    auto handler = m_runner.capture({"xdg-mime", "query", "default", "text/html"});
    if (!handler)
        return false;
    // The captured text can end in a newline, which would otherwise become part of the file name.
    auto entry = findDesktopFile(trim(*handler));
    if (!entry)
        return false;
    auto exec = desktopEntryExec(*entry);
    if (!exec)
        return false;
    auto argv = browserCommand(*exec, url);
    return !argv.empty() && m_runner.spawn(argv);
}

BrowserLauncher::~BrowserLauncher()
{
    std::lock_guard lock(m_launchesMutex);
    // All threads are asked to stop before any is joined, so their waits end together and not one
    // after another.
    for (auto& l : m_launches)
        l.thread.request_stop();
    m_launches.clear(); // joins
}

// The caller must hold m_launchesMutex. Removing a Launch joins its thread, which is brief because
// the flag is the last thing the worker sets.
void BrowserLauncher::joinFinished()
{
    m_launches.remove_if([](const Launch& l) { return l.finished.load(); });
}

std::size_t BrowserLauncher::launchesKept()
{
    std::lock_guard lock(m_launchesMutex);
    joinFinished();
    return m_launches.size();
}

bool BrowserLauncher::OpenInBrowser(const std::string& url, Done done)
{
    if (!isWebAddress(url))
        return false;
    std::lock_guard lock(m_launchesMutex);
    joinFinished();
    // A std::list never moves its elements, so the reference captured by the worker stays valid
    // while other launches are added or removed.
    Launch& launch = m_launches.emplace_back();
    launch.thread =
        std::jthread([this, url, done = std::move(done), &launch](std::stop_token stop) {
            const bool started = openNow(url, stop);
            if (done)
                done(started);
            launch.finished = true;
        });
    return true;
}

} // namespace velkari
