/*
 * Turns .m3u text into entries with their comment lines, edits them in memory and writes them back
 * whole. Loading replaces the list only once the file is open; saving joins header, comments,
 * entries and trailer into one buffer and hands it over in one step. m_entries and m_comments run
 * in parallel, so an edit must change both alike. Entries keep their spelling and are resolved
 * against the folder of m_fileName when asked for, shown or compared. Adding, removing, moving and
 * shuffling set m_modified before autoSave, because a successful save clears it.
 */
#include "local/playlist.h"
#include "platform/translation.h"

#include "platform/filenametext.h"
#include "platform/keystore.h"
#include "platform/prompts.h"
#include "state/settingsrecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
            // The byte after a lone CR goes back to be read again, as it may itself begin a CR LF
            // pair: "a", CR, CR, LF gives "a", CR, LF.
            if (next != EOF)
                std::ungetc(next, f);
            line.push_back('\r');
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
    }
    // A last line without a line feed still counts as a line; only an empty one means the end.
    return !line.empty();
}

// A playlist file taken apart so that it can be written back in the same order. entries and
// comments have the same length: comments[i] holds the lines that stood before entries[i].
struct PlaylistText
{
    std::vector<std::string> header;
    std::vector<std::string> entries;
    std::vector<std::vector<std::string>> comments; // before each entry
    std::vector<std::string> trailer;
};

bool startsWithNoCase(const std::string& s, std::string_view prefix)
{
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Comment lines wait in `pending` until an entry claims them; those left when the file ends become
// the trailer.
PlaylistText readPlaylist(std::FILE* f)
{
    PlaylistText text;
    std::vector<std::string> pending;
    std::string line;
    bool first = true;
    while (readLine(f, line)) {
        const bool firstLine = std::exchange(first, false);
        // Lists written as UTF-8 by other programs often start with a byte-order mark.
        if (firstLine && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        // An empty line, or a last line of a single character, is no entry.
        if (line.size() <= 1)
            continue;
        // The size test above still counted the line feed, so "a" plus LF is an entry and at least
        // one character remains here for front().
        if (line.back() == '\n')
            line.pop_back();
        if (line.front() == '#') {
            // Only the very first line of the file can be the header. A later #EXTM3U, even one
            // after an empty first line, is kept as an ordinary comment of the next entry.
            if (firstLine && startsWithNoCase(line, "#EXTM3U"))
                text.header.push_back(line);
            else
                pending.push_back(line);
            continue;
        }
        text.entries.push_back(line);
        text.comments.push_back(std::move(pending));
        // A moved-from vector has an unspecified content, so it is cleared before it collects the
        // next entry's comments.
        pending.clear();
    }
    text.trailer = std::move(pending);
    return text;
}

// Length of the scheme of "scheme://rest", or 0 when the entry is no address.
std::size_t schemeLength(const std::string& e)
{
    const std::size_t sep = e.find("://");
    if (sep == std::string::npos || sep == 0 || !std::isalpha(static_cast<unsigned char>(e[0])))
        return 0;
    for (std::size_t i = 1; i < sep; ++i) {
        const auto c = static_cast<unsigned char>(e[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return sep;
}

bool isRelative(const std::string& e)
{
    return !e.empty() && e.front() != '/' && schemeLength(e) == 0;
}

// The part before the last slash: "/m/a.m3u" gives "/m", "/a.m3u" gives "/", and a bare "a.m3u"
// gives an empty string, which leaves relative entries unresolved.
std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return {};
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// The permissions a plain fopen would give a new file: 0666 less the umask, read
// without changing it (umask() would, for every thread, for a moment).
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value after the six characters of "Umask:" is octal, and strtoul skips the blank
        // before it. A umask of 0022 gives 0666 & ~0022 = 0644, which is also the fallback when
        // the line cannot be read.
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

// Replaces `path` with `bytes` through a new file beside it, so that a reader, a
// crash or a full disk never sees half a list. A link is followed and kept; the
// file keeps its permissions. Only regular files are replaced.
bool replaceFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::string target = path;
    // Resolving links first makes the new file replace what the link points to rather than the
    // link itself. For a file that does not exist yet canonical fails and the path is used as
    // given.
    if (const std::filesystem::path real = std::filesystem::canonical(path, ec); !ec)
        target = real.string();
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    return writeFileAtomically(target, bytes.data(), bytes.size(),
                               exists ? st.st_mode & 07777 : newFileMode());
}

// Spells out line feeds and NULs, so that a refused name can be shown in full on one line of a
// message.
std::string visibleName(const std::string& name)
{
    std::string shown;
    for (char c : name) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\0')
            shown += "\\0";
        else
            shown.push_back(c);
    }
    return shown;
}

} // namespace

std::vector<std::string> ReadPlaylistEntries(std::FILE* file)
{
    return readPlaylist(file).entries;
}

std::string ResolvePlaylistEntry(const std::string& entry, const std::string& folder)
{
    if (const std::size_t n = schemeLength(entry)) {
        std::string address = entry;
        // Only the scheme is put in lower case; host and path keep their spelling, since a path
        // may depend on case.
        std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(n),
                       address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return address;
    }
    if (!isRelative(entry) || folder.empty())
        return entry;
    // The root folder already ends in a slash, so "/" and "a.mp3" give "/a.mp3" and not "//a.mp3".
    return folder.back() == '/' ? folder + entry : folder + "/" + entry;
}

bool BreaksPlaylistLine(const std::string& name)
{
    // The explicit length of 2 is needed: without it the view would end at the NUL and look for
    // line feeds only.
    return name.find_first_of(std::string_view("\n\0", 2)) != std::string::npos;
}

// The settings, the stored path and the prompts are held by reference, so they must outlive the
// list.
Playlist::Playlist(SettingsRecord& settings, std::string& storedPath, Prompts& prompts)
    : m_settings(settings), m_storedPath(storedPath), m_prompts(prompts)
{
}

// Not delegating to the constructor above: its arguments are taken before this object
// begins its life, when naming m_ownPath is undefined.
Playlist::Playlist(SettingsRecord& settings, Prompts& prompts)
    : m_settings(settings), m_storedPath(m_ownPath), m_prompts(prompts)
{
}

std::optional<std::string> Playlist::entry(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return ResolvePlaylistEntry(m_entries[static_cast<std::size_t>(index)], folder());
}

std::string Playlist::folder() const
{
    return folderOf(m_fileName);
}

void Playlist::setFileName(const std::string& path)
{
    // The old folder must be taken before m_fileName changes, because folder() is derived from it.
    // Moving a list from /a/x.m3u to /b/y.m3u turns "s.mp3" into "/a/s.mp3". A list without a file
    // name has no folder to resolve against, so its entries stay as they are.
    const std::string from = folder();
    if (!m_fileName.empty() && folderOf(path) != from) {
        for (std::string& e : m_entries)
            e = ResolvePlaylistEntry(e, from);
    }
    m_fileName = path;
}

std::string Playlist::storedFile() const
{
    // The whole path wins; the settings field, which may hold a shortened path, serves only when
    // the other is empty.
    return m_storedPath.empty() ? fieldText(m_settings.playlistFile) : m_storedPath;
}

void Playlist::rememberFile(const std::string& path)
{
    m_storedPath = path;
    setField(m_settings.playlistFile, path);
}

void Playlist::setCurrent(int index)
{
    // The index is stored before the call, so a listener that asks current() gets the new one. The
    // index is not checked against the list, and the listener is told even when it did not change.
    m_current = index;
    if (m_currentChanged)
        m_currentChanged();
}

void Playlist::setRowTitle(const std::string& path, std::string title)
{
    // Titles are filed under the resolved path rather than the row, so they stay right when
    // entries move or another list is loaded.
    m_rowTitles[path] = std::move(title);
}

std::string Playlist::displayText(int index) const
{
    std::string text = std::to_string(index + 1) + ". ";
    const std::optional<std::string> e = entry(index);
    // An index outside the list, or an entry shorter than two characters, shows its number alone,
    // such as "3. " for index 2.
    if (!e || e->size() < 2)
        return text;
    if (const auto titled = m_rowTitles.find(*e);
        titled != m_rowTitles.end() && !titled->second.empty())
        return text + titled->second;
    // Backslash first for lists written on another system, then the slash.
    std::size_t cut = e->rfind('\\');
    if (cut == std::string::npos)
        cut = e->rfind('/');
    if (cut != std::string::npos && cut + 1 < e->size())
        return text + FileNameText(e->substr(cut + 1));
    return text + FileNameText(*e);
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
    // A directory opens too, but reading it would empty the list; a pipe would hold
    // the window until something wrote to it.
    File f;
    // O_NONBLOCK keeps the open itself from waiting on a pipe. The type is then checked on the
    // open descriptor, so the file tested is the file read.
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            f.reset(::fdopen(fd, "rb"));
        // Once fdopen succeeds, the stream owns the descriptor and closes it; otherwise it has to
        // be closed here.
        if (!f)
            ::close(fd);
    }
    if (!f) {
        if (reportErrors)
            m_prompts.messageBox(
                Message(QT_TRANSLATE_NOOP("Messages", "Can't read file! File name: %1"), path));
        return false;
    }
    PlaylistText text = readPlaylist(f.get());
    m_modified = false;
    m_fileName = path;
    rememberFile(path);
    m_header = std::move(text.header);
    m_entries = std::move(text.entries);
    m_comments = std::move(text.comments);
    m_trailer = std::move(text.trailer);
    // Set directly, so the listener is not called. The caller has to show the list again, as
    // PlaylistEditor does in refreshList.
    m_current = -1;
    return true;
}

bool Playlist::SavePlaylist(bool reportErrors)
{
    // A list without a file name counts as success but stays modified, so the question about
    // saving it can still come up.
    if (m_fileName.empty())
        return true;
    std::string bytes;
    auto put = [&bytes](const std::string& line) { bytes += line + "\r\n"; };
    std::for_each(m_header.begin(), m_header.end(), put);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::for_each(m_comments[i].begin(), m_comments[i].end(), put);
        put(m_entries[i]);
    }
    std::for_each(m_trailer.begin(), m_trailer.end(), put);
    // On failure m_modified keeps its value, so a later save or the exit question still sees the
    // changes.
    if (!replaceFile(m_fileName, bytes)) {
        if (reportErrors)
            m_prompts.messageBox(
                Message(QT_TRANSLATE_NOOP("Messages", "Unable to write playlist file.")));
        return false;
    }
    m_modified = false;
    return true;
}

int Playlist::addFiles(const std::vector<std::string>& paths)
{
    const std::string here = folder();
    int added = 0;
    for (const std::string& p : paths) {
        if (p.empty())
            continue;
        if (BreaksPlaylistLine(p)) {
            m_prompts.messageBox("This file name holds a line break or a NUL character, so it "
                                 "cannot be a line of a playlist:\n" +
                                 visibleName(p));
            continue;
        }
        // Both sides are compared resolved, so "/m/s.mp3" is a duplicate of "s.mp3" in a list from
        // /m. The path is stored as it was given, and a repeat within `paths` is caught too, as
        // earlier additions are already in the list.
        const std::string file = ResolvePlaylistEntry(p, here);
        if (std::any_of(m_entries.begin(), m_entries.end(), [&](const std::string& e) {
                return ResolvePlaylistEntry(e, here) == file;
            }))
            continue;
        m_entries.push_back(p);
        m_comments.emplace_back();
        m_modified = true;
        ++added;
    }
    // One save after the loop covers the whole batch instead of writing the file once per path.
    if (added > 0)
        autoSave();
    return added;
}

void Playlist::removeEntries(std::vector<int> indices)
{
    // Erasing from the highest index down keeps the remaining indices valid: {1, 3, 3} removes 3
    // and then 1. The sort also puts duplicates side by side, which unique needs.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    bool removed = false;
    for (int i : indices) {
        if (i < 0 || i >= count())
            continue;
        m_entries.erase(m_entries.begin() + i);
        m_comments.erase(m_comments.begin() + i);
        removed = true;
    }
    if (!removed)
        return;
    m_modified = true;
    autoSave();
}

void Playlist::swapEntries(std::size_t a, std::size_t b)
{
    // The comments move with their entry; swapping only one of the two lists would give an #EXTINF
    // line to the wrong entry.
    std::swap(m_entries[a], m_entries[b]);
    std::swap(m_comments[a], m_comments[b]);
}

std::optional<int> Playlist::moveUp(int a)
{
    if (count() < 2 || a <= 0 || a >= count())
        return std::nullopt;
    swapEntries(static_cast<std::size_t>(a), static_cast<std::size_t>(a - 1));
    m_modified = true;
    autoSave();
    return a - 1;
}

std::optional<int> Playlist::moveDown(int a)
{
    if (count() < 2 || a < 0 || a >= count() - 1)
        return std::nullopt;
    swapEntries(static_cast<std::size_t>(a), static_cast<std::size_t>(a + 1));
    m_modified = true;
    autoSave();
    return a + 1;
}

void Playlist::shuffle(const std::function<int()>& random)
{
    // `left` holds the old indices not drawn yet. With three entries and draws 1, 1, 0 it goes
    // from {0, 1, 2} to {0, 2} to {0}, and the new order is 1, 2, 0.
    std::vector<std::size_t> left(m_entries.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    std::vector<std::string> entries;
    std::vector<std::vector<std::string>> comments;
    entries.reserve(m_entries.size());
    comments.reserve(m_entries.size());
    bool moved = false;
    while (!left.empty()) {
        const std::size_t at = static_cast<std::size_t>(random()) % left.size();
        const std::size_t from = left[at];
        // entries.size() is the new position of the drawn entry, so this test must come before the
        // push_back.
        moved = moved || from != entries.size();
        entries.push_back(std::move(m_entries[from]));
        comments.push_back(std::move(m_comments[from]));
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
    }
    m_entries = std::move(entries);
    m_comments = std::move(comments);
    if (moved) {
        // A new order is a change like any other: without automatic saving, Exit
        // offers to keep it.
        m_modified = true;
        autoSave();
    }
}

void Playlist::autoSave()
{
    // Saves without a message; after a failure the list is still marked modified.
    if (m_settings.autoSavePlaylist != 0)
        SavePlaylist(false);
}

} // namespace velkari
