/*
 * Turns the command line into an Options value, or into a message saying why it cannot.
 * parseOptions walks the arguments once, writing each value straight into a local Options through
 * two lookup tables, and then fills in defaults that depend on other options and checks the
 * combinations. Those checks wait until the walk is over, so the order of different options on the
 * command line does not matter to them. The first problem found ends the parse.
 */
#include "options.h"

#include "media.h"

#include <arpa/inet.h>
#include <cctype>
#include <climits>
#include <functional>
#include <map>

namespace velkari::server {

// The defaults quoted here are plain text, separate from the initial values in Options and the
// ranges in parseOptions. A change to a default or a range there has to be repeated here by hand.
std::string helpText()
{
    return R"(Usage: velkari-server [OPTION]...
A Velkari service: stations from a folder of MP3 files, the datagram protocol the
Velkari Player speaks, and the web side (streams, pictures, pages).

  --library DIR          the music library (default: ./library); every subfolder is
                         a station, see below
  --db FILE              the SQLite store of accounts and reports
                         (default: ./velkari-server.db)
  --store TARGET         the store: a SQLite file as --db, or a PostgreSQL database
                         as postgresql://[user@]host[:port]/dbname[?options], which
                         several velkari-server instances may share
  --address ADDR         IPv4 address for the datagram protocol (default: 0.0.0.0)
  --port N               its UDP port (default: 3167; 0 picks a free one)
  --share-port           let other velkari-server instances on this host bind the
                         same UDP port (with a shared --store): the kernel keeps
                         each player on one instance
  --local-sessions       with a PostgreSQL store, keep each conversation in this
                         instance's memory only instead of in the store (where
                         any instance carries on a player whose instance stopped)
  --http-address ADDR    address of the web server (default: the --address value)
  --http-port N          its TCP port (default: 3168; 0 picks a free one)
  --public-host HOST     host name or address the players reach the web server by,
                         used in every stream, picture and page address (default:
                         the web server's address, or 127.0.0.1 for 0.0.0.0)
  --media-base URL       an http:// address under which a static web server (or a
                         CDN) serves the library folder as it is: streams, covers,
                         banners and liner pictures are handed out there instead of
                         at the built-in web server, which keeps the pages; see
                         server/nginx-media-config for a ready nginx setup
  --latest-version N     players older than this are told a new version exists
                         (default: 800)
  --min-version N        players older than this are told they are outdated
                         (default: 0)
  --banner-seconds N     how long a banner shows (default: 30)
  --pane-every N         every N-th schedule event shows a picture in the liner
                         pane, every other one of them a recall with a banner;
                         0 for none (default: 4)
  --echo-seconds N       interval of echo requests to each player; 0 for none
                         (default: 120)
  --session-timeout N    seconds without a datagram before a session ends
                         (default: 100; players send a keep-alive every 31)
  --rescan-seconds N     how often the whole library folder is read again;
                         changes are read as they happen where the folder can
                         be watched, and at least every 30 s where it cannot;
                         0 only at start and on SIGHUP (default: 600)
  --keep-days N          reports (plays, usage, visits, clicks) older than N days
                         are rolled up into daily counts and their rows deleted,
                         every hour; 0 keeps every row (default: 0)
  --max-sessions N       players served at once (default: 5000)
  --max-sessions-per-address N
                         of them from one address (default: 50)
  --http-per-address N   web connections one address may hold (default: 100)
  --tls-cert FILE        the web side's certificate chain (PEM): with --tls-key it
                         speaks HTTPS, and every address the service hands out is https://
  --tls-key FILE         the certificate's private key (PEM)
  --channel-key FILE     the service's key for sealed conversations, made on the
                         first start (owner-only); its public half goes to
                         FILE.pub and the log, for players to be given with the
                         address (HOST:PORT#KEY). Players without it still speak
                         the plain wire
  --http-address-rate N  KiB/s that one address's web connections send together,
                         shared evenly among them; 0 for no limit (default: 8192)
  --hash-threads N       threads checking passwords (default: 2)
  --fast-hashes          store new passwords with Argon2id's minimum cost instead
                         of the interactive cost: for tests and load runs only
  --ready-file FILE      once listening, write "udp=PORT http=PORT" to FILE
  --quiet                log only start, stop and problems, not every event
  --version              show the version and exit
  --help                 show this text and exit

Library layout:
  DIR/<station>/**/*.mp3       the station's tracks; title, artist and album from
                               their ID3 tags (the file name when there is none)
  DIR/<station>/station.ini    optional lines "code = abcd", "name = ...",
                               "description = ...", "norepeat = N" and
                               "rating <file> = N" (producer rating 0-15, default 5)
  <track>.jpg, cover.jpg or folder.jpg
                               the album cover (47 x 47 JPEG, under 24024 bytes);
                               without one, a JPEG or PNG picture in the track's
                               ID3 tag becomes the cover
  DIR/_banners/<name>.jpg      sponsor banners (404 x 60), <name>.ini "link = URL"
  DIR/_spots/<name>.mp3        spots for pane events, <name>.jpg the liner picture

Web pages: / (home), /download/help.html, /download/, /start.html?artist=N,
/start.html?reviews=N, /start.html?store=A&stn=S&track=T&user=U; streams under
/raved.cgi?track=N.

Signals: SIGHUP reads the library again; SIGTERM stops for a restart (the players
are told and log in again by themselves); SIGINT stops for good (the players are
sent away).
)";
}

std::string versionText()
{
    return std::string("velkari-server ") + VELKARI_VERSION + "\n";
}

namespace {

// Reads a whole decimal number within min and max, both included. out is written only on success,
// so a refused value leaves the target's default in place.
bool number(const std::string& text, int min, int max, int& out)
{
    try {
        std::size_t used = 0;
        long v = std::stol(text, &used);
        // used is how many characters stol consumed. For "80x" it is 2 while the size is 3, so
        // trailing text is refused; "0x50" stops after the 0 and is refused too.
        if (used != text.size() || v < min || v > max)
            return false;
        // The range check has already run on the long, and both bounds are ints, so this cast
        // cannot lose anything.
        out = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

bool ipv4(const std::string& text)
{
    in_addr a;
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

} // namespace

// options in the result is set only at the very end. Every early return therefore leaves it empty,
// and the caller tells help or version text from an error by the help flag.
ParseResult parseOptions(const std::vector<std::string>& args)
{
    Options o;
    ParseResult result;
    struct Numeric
    {
        int* target;
        int min, max;
    };
    // The tables hold pointers into o, so o must stay where it is while arguments are being read.
    // A new numeric option needs only a field and a row here, besides its help text. The lower
    // limit of 35 for --session-timeout stays above the 31 seconds between keep-alives that the
    // help text gives.
    const std::map<std::string, Numeric> numbers = {
        {"--port", {&o.port, 0, 65535}},
        {"--http-port", {&o.httpPort, 0, 65535}},
        {"--latest-version", {&o.latestVersion, 0, 32767}},
        {"--min-version", {&o.minVersion, 0, 32767}},
        {"--banner-seconds", {&o.bannerSeconds, 1, 32767}},
        {"--pane-every", {&o.paneEvery, 0, 1000}},
        {"--echo-seconds", {&o.echoSeconds, 0, 86400}},
        {"--session-timeout", {&o.sessionTimeout, 35, 86400}},
        {"--rescan-seconds", {&o.rescanSeconds, 0, 86400}},
        {"--keep-days", {&o.keepDays, 0, 100000}},
        {"--max-sessions", {&o.maxSessions, 1, 1000000}},
        {"--max-sessions-per-address", {&o.maxSessionsPerAddress, 1, 1000000}},
        {"--hash-threads", {&o.hashThreads, 1, 64}},
        {"--http-per-address", {&o.httpPerAddress, 1, 1000000}},
        {"--http-address-rate", {&o.httpAddressRateKiB, 0, 4000000}},
    };
    // Texts are stored as given and checked, where they are checked at all, after the loop. --db
    // and --store write the same field, so the later of the two on the command line wins, just as
    // a repeated option overrides its earlier value.
    const std::map<std::string, std::string*> texts = {
        {"--library", &o.library},          {"--db", &o.database},
        {"--store", &o.database},           {"--address", &o.address},
        {"--http-address", &o.httpAddress}, {"--public-host", &o.publicHost},
        {"--ready-file", &o.readyFile},     {"--media-base", &o.mediaBase},
        {"--tls-cert", &o.tlsCert},         {"--tls-key", &o.tlsKey},
        {"--channel-key", &o.channelKey},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Help and version end the parse where they stand: later arguments are not looked at, and
        // the combination checks below are skipped. A mistake earlier on the line is still
        // reported first.
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            result.message = helpText();
            return result;
        }
        if (arg == "--version") {
            result.help = true;
            result.message = versionText();
            return result;
        }
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (arg == "--share-port") {
            o.sharePort = true;
            continue;
        }
        if (arg == "--local-sessions") {
            o.localSessions = true;
            continue;
        }
        if (arg == "--fast-hashes") {
            o.hashCost = HashCost::Minimum;
            continue;
        }
        // Options that take a value are in exactly one of the two tables. The name is looked up
        // before a value is taken, so an unknown last argument is called unknown, not said to lack
        // a value.
        auto n = numbers.find(arg);
        auto t = texts.find(arg);
        if (n == numbers.end() && t == texts.end()) {
            result.message = "velkari-server: unknown option '" + arg + "'; see --help";
            return result;
        }
        // The flag, not an empty value, decides whether to take the next argument.
        // "--http-address=" thus sets an empty text and leaves the following argument to be read
        // as an option.
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                result.message = "velkari-server: " + arg + " needs a value; see --help";
                return result;
            }
            // Advancing i here keeps the loop from reading the value as an option. It is taken
            // whatever it starts with, so "--port -1" reaches the range check and gets the message
            // about numbers.
            value = args[++i];
        }
        if (n != numbers.end()) {
            if (!number(value, n->second.min, n->second.max, *n->second.target)) {
                result.message = "velkari-server: " + arg + " takes a number from " +
                                 std::to_string(n->second.min) + " to " +
                                 std::to_string(n->second.max) + ", not '" + value + "'";
                return result;
            }
        } else {
            *t->second = value;
        }
    }
    // The two are unequal exactly when one file is given without the other. Both empty means no
    // TLS, both set means HTTPS; whether the files can be read is not checked here.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        result.message = "velkari-server: --tls-cert and --tls-key go together";
        return result;
    }
    // This has to come before the address check and the public host below, which both expect
    // httpAddress to be filled in.
    if (o.httpAddress.empty())
        o.httpAddress = o.address;
    for (const std::string* a : {&o.address, &o.httpAddress}) {
        if (!ipv4(*a)) {
            result.message = "velkari-server: '" + *a + "' is not an IPv4 address";
            return result;
        }
    }
    if (o.publicHost.empty())
        o.publicHost = o.httpAddress == "0.0.0.0" ? "127.0.0.1" : o.httpAddress;
    // Letters, digits, dots and hyphens only, so "radio.example" passes while "radio.example:80"
    // is refused for its colon. The cast matters because isalnum is undefined for negative char
    // values.
    for (char c : o.publicHost) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            result.message = "velkari-server: '" + o.publicHost + "' is not a host name";
            return result;
        }
    }
    if (!o.mediaBase.empty()) {
        std::optional<std::string> base = normaliseMediaBase(o.mediaBase);
        if (!base) {
            result.message = "velkari-server: --media-base takes an http:// address such as "
                             "http://media.example/library/, not '" +
                             o.mediaBase + "'";
            return result;
        }
        // From here on the base ends in "/", which MediaAddresses relies on. It is replaced only
        // after the check, so the message above quotes what was typed.
        o.mediaBase = *base;
    }
    // Equal versions are allowed. With the default latest version of 800, "--min-version 900"
    // alone is refused; --latest-version has to be raised with it.
    if (o.minVersion > o.latestVersion) {
        result.message = "velkari-server: --min-version is above --latest-version";
        return result;
    }
    // Copies the finished values out, so the result does not depend on the local o or the tables
    // pointing into it.
    result.options = o;
    return result;
}

} // namespace velkari::server
