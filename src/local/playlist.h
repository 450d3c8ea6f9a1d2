#pragma once
// The playlist: an ordered list of local paths or addresses, the entry it opened
// last, the .m3u file it belongs to and whether it changed since it was loaded or
// saved. The playlist window shows it and calls the edits below; playback control
// reads it through PlaylistPort. User-interface thread only.
//
// Entries are kept as the file has them: a relative path stays relative (it is
// resolved against the file's folder when played) and the file's comment lines
// (#EXTM3U, #EXTINF ...) travel with the entry they precede, so a save gives back
// what other programs wrote.

#include "ports/playbackports.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

class Prompts;
struct SettingsRecord;

// The entries of an .m3u file: every line of two or more characters that is not a
// comment (starts with '#'), without its line end (LF or CR LF), unchanged
// otherwise. Reads to the end or the first error.
std::vector<std::string> ReadPlaylistEntries(std::FILE* file);

// What an entry names once its playlist file's folder is known: an address with its
// scheme in lower case ("HTTP://h/x" -> "http://h/x"), an absolute path as it is, a
// relative path below `folder` (as it is when `folder` is empty).
std::string ResolvePlaylistEntry(const std::string& entry, const std::string& folder);

// True for a name that cannot be one line of a playlist file (a line feed or a NUL).
bool BreaksPlaylistLine(const std::string& name);

class Playlist final : public PlaylistPort
{
public:
    // The settings supply the auto-save flag and receive the loaded file's path,
    // as much as fits their field; `storedPath` receives the whole path (a key-store
    // text value beside the record). Prompts show the load and save errors when
    // asked to, and the names that addFiles refuses.
    Playlist(SettingsRecord& settings, std::string& storedPath, Prompts& prompts);
    // A list that keeps the whole path to itself (nothing stores it).
    Playlist(SettingsRecord& settings, Prompts& prompts);

    int count() const override { return static_cast<int>(m_entries.size()); }
    int current() const override { return m_current; }
    // The entry that plays; told to the one current-entry listener.
    void setCurrent(int index) override;
    void onCurrentChanged(std::function<void()> listener)
    {
        m_currentChanged = std::move(listener);
    }
    // The entry resolved for playing (ResolvePlaylistEntry against the file's folder).
    std::optional<std::string> entry(int index) const override;

    // The entries as the file spells them.
    const std::vector<std::string>& entries() const { return m_entries; }
    const std::string& fileName() const { return m_fileName; }
    // A list moving to a file in another folder takes its relative entries along
    // as absolute paths, so they still name the same files.
    void setFileName(const std::string& path);
    bool modified() const { return m_modified; }

    // The file the start-up restore reloads: the stored text value, or the record's
    // field when that value is missing or was written for another path.
    std::string storedFile() const;
    // Makes `path` the file the next start restores.
    void rememberFile(const std::string& path);

    // "N. " and the entry's row title when its tag gave one, else its name without
    // folders, for the list box line of entry i.
    std::string displayText(int index) const;
    // What the tag of the file at this (resolved) path says it is, "Artist - Title";
    // empty when the tag names neither.
    void setRowTitle(const std::string& path, std::string title);
    bool hasRowTitle(const std::string& path) const { return m_rowTitles.contains(path); }
    std::vector<std::string> displayLines() const;

    // Replaces the entries with the file's lines. Returns false, leaving the list
    // as it was, when the file cannot be read (with a message when reportErrors).
    bool LoadPlaylist(const std::string& path, bool reportErrors);
    // Writes the entries (after their comment lines) to the file name, one line each
    // ending in CR LF, through a temporary file renamed over the old one, so a failed
    // write leaves the old file whole. Does nothing without a file name. Returns
    // false when writing failed; the list then stays modified.
    bool SavePlaylist(bool reportErrors);

    // The edits below auto-save (silently) when the settings ask for it.

    // Appends each path that is neither empty nor already listed (the same file
    // once resolved). A name with a line feed or a NUL is refused with a message.
    // Returns how many were added; only an addition marks the list modified and
    // saves.
    int addFiles(const std::vector<std::string>& paths);
    // Removes the entries at the given indices (any order, duplicates and
    // out-of-range indices ignored). The current index is left alone.
    void removeEntries(std::vector<int> indices);
    // Exchanges entry a with its neighbour; returns the moved entry's new index,
    // or nullopt when it was already at that end or the list is shorter than 2.
    std::optional<int> moveUp(int a);
    std::optional<int> moveDown(int a);
    // Draws the entries one by one into a new order; random() returns 0..32767
    // (the C library's rand in production). Marks the list modified and saves only
    // when the order changed.
    void shuffle(const std::function<int()>& random);

private:
    void autoSave();
    std::string folder() const;
    void swapEntries(std::size_t a, std::size_t b);

    SettingsRecord& m_settings;
    std::string m_ownPath;
    std::string& m_storedPath;
    Prompts& m_prompts;
    std::vector<std::string> m_entries;
    // The comment lines before each entry, one list per entry; the header (a first
    // line #EXTM3U) and the lines after the last entry stay where they are.
    std::vector<std::vector<std::string>> m_comments;
    std::vector<std::string> m_header;
    std::vector<std::string> m_trailer;
    int m_current = -1;
    std::function<void()> m_currentChanged;
    std::map<std::string, std::string> m_rowTitles;
    std::string m_fileName;
    bool m_modified = false;
};

} // namespace velkari
