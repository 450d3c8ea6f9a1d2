/*
 * Creates a uniquely named directory under the system's temporary path and ties its life to the
 * object. Paths from file() and write() are plain strings and lead nowhere once the object is
 * gone.
 */
#pragma once
// A private temporary directory, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace velkari::test {

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkari-XXXXXX").string();
        // mkdtemp() writes the final name over the X's, so it needs the string's own writable
        // buffer.
        char* made = mkdtemp(pattern.data());
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        // With an error_code these calls report failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        // Owner rights come back first, since a directory that a test made read-only cannot be
        // emptied.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Writes the bytes exactly as given and returns the file's path.
    std::string write(const std::string& name, std::string_view bytes) const
    {
        std::string p = file(name);
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    static std::string read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

} // namespace velkari::test
