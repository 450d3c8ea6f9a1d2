#pragma once
// The key store: the program's registry key, kept as a directory with one file per
// value. Binary values are replaced atomically (temporary file, fsync, rename), so
// a crash during a save leaves the previous value whole.
// Not thread-safe; used on the user-interface thread at start-up and exit.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velkari {

class KeyStore
{
public:
    virtual ~KeyStore() = default;
    // Creates the key when missing. False when it can neither be created nor opened.
    virtual bool open() = 0;
    // Nothing when the value does not exist or cannot be read.
    virtual std::optional<std::vector<uint8_t>> readBinary(const std::string& name) = 0;
    virtual bool writeBinary(const std::string& name, const std::vector<uint8_t>& data) = 0;
    virtual std::optional<std::string> readText(const std::string& name) = 0;
    virtual bool writeText(const std::string& name, const std::string& text) = 0;
};

class DirectoryKeyStore final : public KeyStore
{
public:
    explicit DirectoryKeyStore(std::string directory);
    // $XDG_CONFIG_HOME/Velkari/Player, or ~/.config/Velkari/Player.
    static std::string defaultDirectory();

    bool open() override;
    std::optional<std::vector<uint8_t>> readBinary(const std::string& name) override;
    bool writeBinary(const std::string& name, const std::vector<uint8_t>& data) override;
    std::optional<std::string> readText(const std::string& name) override;
    bool writeText(const std::string& name, const std::string& text) override;

    const std::string& directory() const { return m_directory; }

private:
    std::string pathOf(const std::string& name) const;

    std::string m_directory;
    bool m_open = false;
};

// Writes data to path through a temporary file in the same folder, fsync and
// rename, so readers see either the old or the new content, never a part. The new
// file is readable by its owner alone unless `mode` gives its permissions.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::optional<mode_t> mode = std::nullopt);

// Removes the temporary files ("<name>.tmp-XXXXXX") that a save killed before its
// rename leaves in directory, for names starting with prefix (every name when
// empty). Only for a folder this program alone writes, at start-up.
void removeInterruptedSaves(const std::string& directory, const std::string& prefix = {});

} // namespace velkari
