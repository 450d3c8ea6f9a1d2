/*
 * Turns the command line into an Options value and supplies the default data directory and the
 * help and version texts. parseOptions starts from defaultDataDir, then walks the arguments once
 * from left to right. What is not an option joins the list of things to open; an option sets its
 * field, and one that takes a value accepts it either after '=' or as the following argument. The
 * first mistake fills the error text and ends the walk, so a caller has to look at error before it
 * uses the other fields. Nothing is printed or opened here.
 */
#include "app/options.h"

#include "ui/face_scale.h"

#include <charconv>
#include <cstdlib>

namespace velkari {

// An environment variable that is set but empty counts as not set. With XDG_DATA_HOME=/data the
// result is /data/Velkari; with only HOME=/home/u it is /home/u/.local/share/Velkari. The
// directory is only named here, not created.
std::string defaultDataDir()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/Velkari";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/Velkari";
    // Reached when neither variable has a value, so the result is never empty.
    return "/tmp/Velkari";
}

// The text is a literal that lives as long as the program, so callers must not free it. Its
// numbers are typed in by hand: the range 1-8 does not follow kMaxFaceScale, which the --scale
// error below uses, so a new limit has to be entered here too.
const char* usageText()
{
    return "Usage: velkari [OPTIONS] [FILE|URL...]\n"
           "Plays the given MP3 files, m3u playlists and http, https or tcp stream\n"
           "addresses. A player already running takes them over and comes to the front.\n"
           "  --data-dir DIR          where MyStation.dat and downloaded pictures live\n"
           "                          (default $XDG_DATA_HOME/Velkari)\n"
           "  --server HOST[:PORT][#KEY]\n"
           "                          the Velkari server for this run (default: the stored\n"
           "                          setting, first 127.0.0.1:3167); with #KEY, the\n"
           "                          service's public key (base64 or hex), the whole\n"
           "                          conversation is encrypted and authenticated\n"
           "  --local-port N          local UDP port for this run (default 3167)\n"
           "  --web-base URL          the service's web address for this run\n"
           "  --ca-file FILE          also trust the certificate authorities in FILE (PEM)\n"
           "                          for https covers and streams, for this run\n"
           "  --audio-output DRIVER[:DEVICE]\n"
           "                          sound output module (pulse, alsa, ...; default: automatic)\n"
           "  --scale N|auto          show each face pixel as N x N screen pixels (1-8),\n"
           "                          or follow the screen; kept for later runs\n"
           "  --version               the player's version\n"
           "  --help                  this text\n";
}

std::string versionText()
{
    // Starting with a std::string makes each + append text; two bare literals cannot be added.
    return std::string("velkari ") + VELKARI_VERSION + "\n";
}

// When an option is repeated, the later value replaces the earlier one. Fields set before a
// mistake keep their values in the returned Options, so help may be true beside a non-empty error.
Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    o.dataDir = defaultDataDir();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The empty test has to come before a[0] is looked at. A lone "-" and an empty argument
        // are kept as things to open, not refused as options.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            o.open.push_back(a);
            continue;
        }
        // Only the first "--" is swallowed. After it every argument is something to open, so "--
        // --help" opens an item called --help.
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        // The split is at the first '=', so later ones stay in the value: "--server=host#ab="
        // gives the name --server and the value host#ab=, which keeps a base64 key's padding.
        // Arguments with a single dash are not split.
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // Works on this round's name and value and on the loop's own index through references.
        // False means the error is already set and the caller just returns.
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size()) {
                o.error = "option " + name + " needs a value";
                return false;
            }
            // Moving the index on keeps the loop from reading the value again as an argument of
            // its own. The next argument is taken as it stands, even when it begins with a dash.
            value = args[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--data-dir") {
            if (!takeValue())
                return o;
            o.dataDir = value;
        } else if (name == "--server") {
            if (!takeValue())
                return o;
            o.server = value;
        } else if (name == "--web-base") {
            if (!takeValue())
                return o;
            // The stored base ends in a slash, so a path can be appended directly. The empty test
            // comes first because back() on an empty string is undefined.
            if (value.empty() || value.back() != '/')
                value += '/';
            o.webBase = value;
        } else if (name == "--ca-file") {
            if (!takeValue())
                return o;
            o.caFile = value;
        } else if (name == "--audio-output") {
            if (!takeValue())
                return o;
            o.audioOutput = value;
        } else if (name == "--scale") {
            if (!takeValue())
                return o;
            const FaceScaleChoice choice = ParseFaceScale(value);
            if (!choice.ok) {
                o.error = "--scale needs a whole number from 1 to " +
                          std::to_string(kMaxFaceScale) + " or \"auto\"";
                return o;
            }
            // Tells "--scale auto" from no --scale at all, since scale is empty in both cases.
            o.scaleGiven = true;
            o.scale = choice.scale;
        } else if (name == "--local-port") {
            if (!takeValue())
                return o;
            int port = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // The whole value must be digits within range: "80x" stops before the x, "70000"
            // parses but exceeds 65535, and a number too large for an int sets ec. An empty value
            // or a leading '+' also fails.
            if (ec != std::errc() || end != value.data() + value.size() || port <= 0 ||
                port > 65535) {
                o.error = "--local-port needs a port number from 1 to 65535";
                return o;
            }
            o.localPort = port;
        } else {
            // Shows the argument as typed, including what follows '='.
            o.error = "unknown option " + a;
            return o;
        }
    }
    return o;
}

} // namespace velkari
