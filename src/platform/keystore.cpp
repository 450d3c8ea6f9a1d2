/*
 * Keeps each named value as a file in one directory. open() must succeed first: it creates the
 * directory, checks access and clears leftover temporary files, and until then reads return
 * nothing and writes return false. Text is stored as bytes with a newline added, and both kinds of
 * write replace the whole file through writeFileAtomically.
 */
#include "platform/keystore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace velkari {

namespace fs = std::filesystem;

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::optional<mode_t> mode)
{
    // The temporary file sits beside the target because rename works only within one file system.
    // mkstemp replaces the six X characters in place.
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    // Without a mode the file keeps the owner-only permissions mkstemp gives it.
    bool ok = !mode || ::fchmod(fd, *mode) == 0;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so a crash cannot leave the final name on contents that never
    // reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // failure.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

void removeInterruptedSaves(const std::string& directory, const std::string& prefix)
{
    static constexpr std::string_view marker = ".tmp-";
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(directory, ec)) {
        const std::string name = e.path().filename().string();
        // mkstemp's six letters or digits after the marker, nothing else.
        const std::size_t at =
            name.size() >= marker.size() + 6 ? name.size() - 6 - marker.size() : std::string::npos;
        // For "volume.tmp-a1B2c3", 17 characters long, at is 17 - 6 - 5 = 6, where the marker
        // starts. The prefix must end at or before that point.
        if (at == std::string::npos || at == 0 || name.compare(at, marker.size(), marker) != 0 ||
            name.compare(0, prefix.size(), prefix) != 0 || at < prefix.size())
            continue;
        const bool random = std::all_of(name.end() - 6, name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        });
        std::error_code fileError;
        // is_regular_file follows links, so links are ruled out separately.
        if (random && e.is_regular_file(fileError) && !e.is_symlink(fileError))
            fs::remove(e.path(), fileError);
    }
}

DirectoryKeyStore::DirectoryKeyStore(std::string directory) : m_directory(std::move(directory)) {}

std::string DirectoryKeyStore::defaultDirectory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config)
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/Velkari/Player";
}

bool DirectoryKeyStore::open()
{
    std::error_code ec;
    fs::create_directories(m_directory, ec);
    // The result of create_directories is not used; what counts is that the directory exists and
    // can be read, written and entered.
    m_open =
        fs::is_directory(m_directory, ec) && ::access(m_directory.c_str(), R_OK | W_OK | X_OK) == 0;
    if (m_open)
        removeInterruptedSaves(m_directory);
    return m_open;
}

std::string DirectoryKeyStore::pathOf(const std::string& name) const
{
    return m_directory + "/" + name;
}

std::optional<std::vector<uint8_t>> DirectoryKeyStore::readBinary(const std::string& name)
{
    if (!m_open)
        return std::nullopt;
    std::ifstream in(pathOf(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Reaching the end is normal and does not set bad(), so an empty file gives an empty vector,
    // not nullopt.
    if (in.bad())
        return std::nullopt;
    return data;
}

bool DirectoryKeyStore::writeBinary(const std::string& name, const std::vector<uint8_t>& data)
{
    return m_open && writeFileAtomically(pathOf(name), data.data(), data.size());
}

std::optional<std::string> DirectoryKeyStore::readText(const std::string& name)
{
    auto bytes = readBinary(name);
    if (!bytes)
        return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // Removes the newline writeText adds, and any further line ends: "abc\r\n" gives "abc".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool DirectoryKeyStore::writeText(const std::string& name, const std::string& text)
{
    std::string line = text + "\n";
    return m_open && writeFileAtomically(pathOf(name), line.data(), line.size());
}

} // namespace velkari
