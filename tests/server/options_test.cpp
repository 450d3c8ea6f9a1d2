/*
 * Exercises the server's command line parser from both sides: what it accepts, and what it says
 * when it refuses. The first test collects option names from the help text, runs a table of sample
 * command lines through parseOptions and requires both sets of names to match, so an option cannot
 * be added to only one of them. The second looks for a telling fragment in the message of each bad
 * command line. The tests share no state.
 */
#include "options.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace velkari::server {
namespace {

TEST(Options, EveryOptionIsDocumentedAndTakesItsValue)
{
    const std::string help = helpText();
    std::set<std::string> documented;
    // An option counts as documented only on a line starting with exactly two spaces and its long
    // name. The capture ends at the first character other than a lowercase letter or hyphen.
    std::regex option(R"(^  (--[a-z-]+))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, option))
            documented.insert(m[1]);
    }
    struct Case
    {
        // The arguments come without a program name. The first one names the option under test, so
        // the TLS pair appears in both orders to put each name first once.
        std::vector<std::string> args;
        // Checks can cover derived values too: a media base given without a final slash is
        // expected back with one.
        std::function<bool(const Options&)> check;
    } cases[] = {
        {{"--library", "/music"}, [](const Options& o) { return o.library == "/music"; }},
        {{"--db=x.db"}, [](const Options& o) { return o.database == "x.db"; }},
        {{"--store", "postgresql://db.example/velkari"},
         [](const Options& o) { return o.database == "postgresql://db.example/velkari"; }},
        {{"--address", "127.0.0.1"},
         [](const Options& o) {
             // A lone --address is expected to fill in the HTTP address and public host as well.
             return o.address == "127.0.0.1" && o.httpAddress == "127.0.0.1" &&
                    o.publicHost == "127.0.0.1";
         }},
        {{"--port", "0"}, [](const Options& o) { return o.port == 0; }},
        {{"--http-address", "0.0.0.0"},
         [](const Options& o) {
             // The wildcard address must not carry over into the public host.
             return o.httpAddress == "0.0.0.0" && o.publicHost == "127.0.0.1";
         }},
        {{"--http-port", "8080"}, [](const Options& o) { return o.httpPort == 8080; }},
        {{"--public-host", "radio.example"},
         [](const Options& o) { return o.publicHost == "radio.example"; }},
        {{"--media-base", "http://cdn.example/lib"},
         [](const Options& o) { return o.mediaBase == "http://cdn.example/lib/"; }},
        {{"--latest-version", "900"}, [](const Options& o) { return o.latestVersion == 900; }},
        {{"--min-version", "700"}, [](const Options& o) { return o.minVersion == 700; }},
        {{"--banner-seconds", "9"}, [](const Options& o) { return o.bannerSeconds == 9; }},
        {{"--pane-every", "0"}, [](const Options& o) { return o.paneEvery == 0; }},
        {{"--echo-seconds", "60"}, [](const Options& o) { return o.echoSeconds == 60; }},
        {{"--session-timeout", "300"}, [](const Options& o) { return o.sessionTimeout == 300; }},
        {{"--rescan-seconds", "0"}, [](const Options& o) { return o.rescanSeconds == 0; }},
        {{"--keep-days", "90"}, [](const Options& o) { return o.keepDays == 90; }},
        {{"--max-sessions", "10"}, [](const Options& o) { return o.maxSessions == 10; }},
        {{"--max-sessions-per-address", "7"},
         [](const Options& o) { return o.maxSessionsPerAddress == 7; }},
        {{"--hash-threads", "4"}, [](const Options& o) { return o.hashThreads == 4; }},
        {{"--http-per-address", "7"}, [](const Options& o) { return o.httpPerAddress == 7; }},
        {{"--http-address-rate", "0"}, [](const Options& o) { return o.httpAddressRateKiB == 0; }},
        {{"--tls-cert", "c.pem", "--tls-key", "k.pem"},
         [](const Options& o) { return o.tlsCert == "c.pem" && o.tlsKey == "k.pem"; }},
        {{"--tls-key", "k.pem", "--tls-cert", "c.pem"},
         [](const Options& o) { return o.tlsCert == "c.pem" && o.tlsKey == "k.pem"; }},
        {{"--channel-key", "k.key"}, [](const Options& o) { return o.channelKey == "k.key"; }},
        {{"--fast-hashes"}, [](const Options& o) { return o.hashCost == HashCost::Minimum; }},
        {{"--share-port"}, [](const Options& o) { return o.sharePort; }},
        {{"--local-sessions"}, [](const Options& o) { return o.localSessions; }},
        {{"--ready-file", "r"}, [](const Options& o) { return o.readyFile == "r"; }},
        {{"--quiet"}, [](const Options& o) { return o.quiet; }},
    };
    // These two ask for text, not settings, so they are checked after the loop. Without them here
    // the comparison of the sets would fail.
    std::set<std::string> tried = {"--help", "--version"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Cuts "--db=x.db" to "--db". Without an equals sign find gives npos, and substr keeps the
        // whole argument.
        const std::string name = c.args[0].substr(0, c.args[0].find('='));
        tried.insert(name);
        EXPECT_TRUE(documented.count(name));
        ParseResult r = parseOptions(c.args);
        // An assertion, because the next check dereferences the options. A failure ends the whole
        // test, leaving later cases untried.
        ASSERT_TRUE(r.options) << r.message;
        EXPECT_TRUE(c.check(*r.options));
    }
    // Catches a documented option that has no case in the table.
    EXPECT_EQ(tried, documented);
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_EQ(help.back(), '\n');
    ParseResult version = parseOptions({"--version"});
    // The help flag is set for --version too, with the text in message.
    EXPECT_TRUE(version.help && !version.options);
    EXPECT_TRUE(std::regex_match(version.message, std::regex("velkari-server [0-9]+\\.[0-9]+\n")))
        << version.message;
}

TEST(Options, BadCommandLinesSayWhy)
{
    // The lone --min-version 900 relies on the default latest version being below 900.
    struct Case
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--port"}, "--port needs a value"},
        {{"--port", "70000"}, "from 0 to 65535, not '70000'"},
        {{"--port", "12x"}, "not '12x'"},
        {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
        {{"--address", "localhost"}, "'localhost' is not an IPv4 address"},
        {{"--public-host", "a/b"}, "'a/b' is not a host name"},
        {{"--media-base", "https://cdn.example/"}, "--media-base takes an http:// address"},
        {{"--min-version", "900"}, "--min-version is above --latest-version"},
        {{"--session-timeout", "10"}, "from 35"},
    };
    for (const Case& c : cases) {
        ParseResult r = parseOptions(c.args);
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}

} // namespace
} // namespace velkari::server
