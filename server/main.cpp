// velkari-server: a Velkari service for the Velkari Player. See --help.

#include "options.h"
#include "server.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>

namespace {

void logLine(const std::string& text)
{
    static std::mutex mutex;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // Names and addresses in a line come from players: no control character may
    // start a forged line of its own.
    std::string clean = text;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, clean.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace velkari::server;
    ParseResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(parsed.message.c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.message.c_str());
        return 2;
    }
    const Options options = *parsed.options;

    // Signals are taken by sigwait below; every thread the server starts inherits
    // the mask, so none of them is interrupted.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Every listener holds a socket and its file: take all the descriptors allowed.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    VelkariServer server(options, logLine);
    std::string error;
    if (!server.start(error)) {
        logLine("velkari-server: " + error);
        return 1;
    }
    if (!options.readyFile.empty()) {
        std::string tmp = options.readyFile + ".tmp";
        std::ofstream(tmp) << "udp=" << server.udpPort() << " http=" << server.httpPort() << "\n";
        std::rename(tmp.c_str(), options.readyFile.c_str());
    }
    int sig = 0;
    for (;;) {
        sig = 0;
        if (sigwait(&signals, &sig) != 0)
            break;
        if (sig == SIGHUP) {
            logLine("SIGHUP: reading the library again");
            server.requestRescan();
            continue;
        }
        break;
    }
    // SIGTERM is how a service manager stops a service, for a restart as often
    // as not: the players are told to come back. SIGINT is someone at the terminal
    // ending it: the players are sent away.
    const bool forGood = sig == SIGINT;
    logLine(forGood ? "stopping" : "stopping for a restart");
    server.stop(forGood ? Service::Stop::Farewell : Service::Stop::Restart);
    return 0;
}
