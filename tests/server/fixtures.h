#pragma once
// Small fixtures for the service's tests: a private folder, files with ID3 tags
// (no audio is needed: the service reads tags and serves bytes), a library.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace velkari::server::test {

// Rows of one table in a SQLite store, or -1.
inline int64_t rowsOf(const std::filesystem::path& file, const std::string& table)
{
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &q, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return n;
}

class TempDir
{
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velkari-server-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        m_path = mkdtemp(buf.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// An ID3v2.3 text frame with Latin-1 text.
inline std::string frame23(const char* id, const std::string& text)
{
    std::string body = std::string(1, '\0') + text;
    std::string f = id;
    const uint32_t n = static_cast<uint32_t>(body.size());
    f += static_cast<char>(n >> 24);
    f += static_cast<char>(n >> 16);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n);
    f += std::string(2, '\0');
    return f + body;
}

inline std::string id3v2(int version, const std::string& frames)
{
    std::string h = "ID3";
    h += static_cast<char>(version);
    h += '\0';
    h += '\0';
    const uint32_t n = static_cast<uint32_t>(frames.size());
    h += static_cast<char>((n >> 21) & 0x7F);
    h += static_cast<char>((n >> 14) & 0x7F);
    h += static_cast<char>((n >> 7) & 0x7F);
    h += static_cast<char>(n & 0x7F);
    return h + frames;
}

inline std::string id3v1(const std::string& title, const std::string& artist,
                         const std::string& album)
{
    auto field = [](std::string s) {
        s.resize(30, '\0');
        return s;
    };
    std::string t = "TAG" + field(title) + field(artist) + field(album);
    t.resize(128, '\0');
    return t;
}

// A file the scanner takes for a track: tags, then some bytes standing for audio.
inline std::string taggedTrack(const std::string& title, const std::string& artist,
                               const std::string& album)
{
    return id3v2(3, frame23("TIT2", title) + frame23("TPE1", artist) + frame23("TALB", album)) +
           std::string(1000, '\xAB') + title;
}

} // namespace velkari::server::test
