/*
 * Reads the channel's secret key from its file, or generates and writes one when the file does not
 * exist. A start that loses the race to create the file falls through to reading the winner's key,
 * so both end up with the same one. Either way the public half is written out again at the end.
 */
#include "channelkeyfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkari::server {

namespace {

// write() may take fewer bytes than asked, so the rest is offered again from where it stopped; an
// interrupted call is simply repeated.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Null with errno at EEXIST and error left as it was means another instance's key is already in
// place; the caller tells this case from a real failure by errno.
std::optional<LoadedChannelKey> make(const std::string& path, std::string& error)
{
    // Written aside and linked into place whole: an instance starting at the same
    // moment finds either no file or the whole key, and never a second key.
    std::string aside = path + ".XXXXXX";
    // mkstemp fills in the X's in the string itself, so aside holds the real name afterwards. It
    // lies beside the target because a hard link cannot cross file systems.
    const int fd = ::mkstemp(aside.data());
    if (fd < 0) {
        error = "cannot make the channel key " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    LoadedChannelKey loaded{ChannelKeyPair::generate(), true};
    std::string line = ChannelKeyText(loaded.key.secretKey) + "\n";
    // Synced before it is linked, so the final name does not appear before its contents are on
    // disk.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, line) && ::fsync(fd) == 0;
    sodium_memzero(line.data(), line.size());
    ::close(fd);
    // Unlike a rename, link() fails when the name exists, so a key already there is not replaced.
    const bool linked = written && ::link(aside.c_str(), path.c_str()) == 0;
    // Kept now because the unlink that follows may change errno.
    const int linkError = errno;
    ::unlink(aside.c_str());
    if (!linked) {
        errno = written ? linkError : EIO;
        if (errno != EEXIST)
            error = "cannot write the channel key " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return loaded;
}

} // namespace

std::optional<LoadedChannelKey> loadOrMakeChannelKey(const std::string& path, std::string& error)
{
    if (!ChannelCryptoReady()) {
        error = "libsodium cannot start";
        return std::nullopt;
    }
    std::optional<LoadedChannelKey> loaded;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = "cannot read the channel key " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        loaded = make(path, error);
        // On EEXIST loaded stays empty and the block below reads the other instance's file.
        if (!loaded && errno != EEXIST)
            return std::nullopt;
    }
    if (!loaded) {
        // Asked again because after a lost race the first stat found no file and filled in
        // nothing.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = "the channel key " + path + " is not a file";
            return std::nullopt;
        }
        // Mode 0600 passes; 0640 or 0604 is refused.
        if (st.st_mode & (S_IRWXG | S_IRWXO)) {
            error = "the channel key " + path +
                    " can be read by others: only its owner may (chmod 600 " + path + ")";
            return std::nullopt;
        }
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        std::optional<ChannelKey> secret = ParseChannelKey(line);
        // Wiped before the result is looked at, so the failing path leaves no copy in this buffer
        // either.
        sodium_memzero(line.data(), line.size());
        if (!secret) {
            error = "the channel key " + path + " holds no key (one line of base64 expected)";
            return std::nullopt;
        }
        loaded = LoadedChannelKey{ChannelKeyPair::fromSecret(*secret), false};
        sodium_memzero(secret->data(), secret->size());
    }
    // The public half beside it, for whoever hands it to the players.
    std::ofstream pub(path + ".pub", std::ios::trunc);
    pub << ChannelKeyText(loaded->key.publicKey) << "\n";
    return loaded;
}

} // namespace velkari::server
