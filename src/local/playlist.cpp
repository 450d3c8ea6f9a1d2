#include "local/playlist.h"

#include "platform/prompts.h"
#include "settings/settingsrecord.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace velkari {
namespace {

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads one line as the playlist format sees it: a CR LF pair counts as one line
// feed, which stays at the end of the line. Returns false at the end of the file
// or on a read error, with nothing read.
bool readLine(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\r') {
            int next = std::getc(f);
            if (next == '\n') {
                line.push_back('\n');
                return true;
            }
            if (next != EOF)
                std::ungetc(next, f);
            line.push_back('\r');
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
    }
    return !line.empty();
}

} // namespace

std::vector<std::string> ReadPlaylistEntries(std::FILE* file)
{
    std::vector<std::string> entries;
    std::string line;
    while (readLine(file, line)) {
        // An empty line, or a last line of a single character, is no entry.
        if (line.size() <= 1)
            continue;
        if (line.back() == '\n')
            line.pop_back();
        entries.push_back(line);
    }
    return entries;
}

Playlist::Playlist(SettingsRecord& settings, Prompts& prompts)
    : m_settings(settings), m_prompts(prompts)
{
}

std::optional<std::string> Playlist::entry(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return m_entries[static_cast<std::size_t>(index)];
}

std::string Playlist::displayText(int index) const
{
    std::string text = std::to_string(index + 1) + ". ";
    const std::optional<std::string> e = entry(index);
    if (!e || e->size() < 2)
        return text;
    // Backslash first for lists written on another system, then the slash.
    std::size_t cut = e->rfind('\\');
    if (cut == std::string::npos)
        cut = e->rfind('/');
    if (cut != std::string::npos && cut + 1 < e->size())
        return text + e->substr(cut + 1);
    return text + *e;
}

std::vector<std::string> Playlist::displayLines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_entries.size());
    for (int i = 0; i < count(); ++i)
        lines.push_back(displayText(i));
    return lines;
}

bool Playlist::LoadPlaylist(const std::string& path, bool reportErrors)
{
    File f(std::fopen(path.c_str(), "rb"));
    // A directory opens too, but reading it would empty the list.
    struct stat st;
    if (f && (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)))
        f.reset();
    if (!f) {
        if (reportErrors)
            m_prompts.messageBox("Can't read file! File name: " + path);
        return false;
    }
    m_modified = false;
    m_fileName = path;
    setField(m_settings.playlistFile, path);
    m_entries = ReadPlaylistEntries(f.get());
    m_current = -1;
    return true;
}

bool Playlist::SavePlaylist(bool reportErrors)
{
    if (m_fileName.empty())
        return true;
    File f(std::fopen(m_fileName.c_str(), "wb"));
    bool ok = f != nullptr;
    if (ok) {
        for (const std::string& e : m_entries) {
            if (std::fputs(e.c_str(), f.get()) == EOF || std::fputs("\r\n", f.get()) == EOF) {
                ok = false;
                break;
            }
        }
        // A full disk shows only when the buffer is written out.
        ok = std::fclose(f.release()) == 0 && ok;
    }
    if (!ok) {
        if (reportErrors)
            m_prompts.messageBox("Unable to write playlist file.");
        return false;
    }
    m_modified = false;
    return true;
}

int Playlist::addFiles(const std::vector<std::string>& paths)
{
    int added = 0;
    for (const std::string& p : paths) {
        if (p.empty() || std::find(m_entries.begin(), m_entries.end(), p) != m_entries.end())
            continue;
        m_entries.push_back(p);
        m_modified = true;
        ++added;
    }
    autoSave();
    return added;
}

void Playlist::removeEntries(std::vector<int> indices)
{
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    bool removed = false;
    for (int i : indices) {
        if (i < 0 || i >= count())
            continue;
        m_entries.erase(m_entries.begin() + i);
        removed = true;
    }
    if (!removed)
        return;
    m_modified = true;
    autoSave();
}

std::optional<int> Playlist::moveUp(int a)
{
    if (count() < 2 || a <= 0 || a >= count())
        return std::nullopt;
    std::swap(m_entries[static_cast<std::size_t>(a)], m_entries[static_cast<std::size_t>(a - 1)]);
    m_modified = true;
    autoSave();
    return a - 1;
}

std::optional<int> Playlist::moveDown(int a)
{
    if (count() < 2 || a < 0 || a >= count() - 1)
        return std::nullopt;
    std::swap(m_entries[static_cast<std::size_t>(a)], m_entries[static_cast<std::size_t>(a + 1)]);
    m_modified = true;
    autoSave();
    return a + 1;
}

void Playlist::shuffle(const std::function<int()>& random)
{
    std::vector<std::string> drawn;
    drawn.reserve(m_entries.size());
    while (!m_entries.empty()) {
        std::size_t at = static_cast<std::size_t>(random()) % m_entries.size();
        drawn.push_back(std::move(m_entries[at]));
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
    m_entries = std::move(drawn);
    autoSave();
}

void Playlist::autoSave()
{
    if (m_settings.autoSavePlaylist != 0)
        SavePlaylist(false);
}

} // namespace velkari
