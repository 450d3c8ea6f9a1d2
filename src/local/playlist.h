#pragma once
// The playlist: an ordered list of local paths or addresses, the entry it opened
// last, the .m3u file it belongs to and whether it changed since it was loaded or
// saved. The playlist window shows it and calls the edits below; playback control
// reads it through PlaylistPort. User-interface thread only.

#include "playback/ports.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

class Prompts;
struct SettingsRecord;

// The entries of an .m3u file: every line of two or more characters, without its
// line end (LF or CR LF), unchanged otherwise. Reads to the end or the first error.
std::vector<std::string> ReadPlaylistEntries(std::FILE* file);

class Playlist final : public PlaylistPort
{
public:
    // The settings supply the auto-save flag and receive the loaded file's path;
    // prompts show the load and save errors when asked to.
    Playlist(SettingsRecord& settings, Prompts& prompts);

    int count() const override { return static_cast<int>(m_entries.size()); }
    int current() const override { return m_current; }
    void setCurrent(int index) override { m_current = index; }
    std::optional<std::string> entry(int index) const override;

    const std::vector<std::string>& entries() const { return m_entries; }
    const std::string& fileName() const { return m_fileName; }
    void setFileName(const std::string& path) { m_fileName = path; }
    bool modified() const { return m_modified; }

    // "N. " and the entry's name without folders, for the list box line of entry i.
    std::string displayText(int index) const;
    std::vector<std::string> displayLines() const;

    // Replaces the entries with the file's lines. Returns false, leaving the list
    // as it was, when the file cannot be read (with a message when reportErrors).
    bool LoadPlaylist(const std::string& path, bool reportErrors);
    // Writes the entries to the file name, one line each ending in CR LF. Does
    // nothing without a file name. Returns false when writing failed; the list
    // then stays modified.
    bool SavePlaylist(bool reportErrors);

    // The edits below auto-save (silently) when the settings ask for it.

    // Appends each path that is neither empty nor already listed (exact match).
    // Returns how many were added; only an addition marks the list modified.
    int addFiles(const std::vector<std::string>& paths);
    // Removes the entries at the given indices (any order, duplicates and
    // out-of-range indices ignored). The current index is left alone.
    void removeEntries(std::vector<int> indices);
    // Exchanges entry a with its neighbour; returns the moved entry's new index,
    // or nullopt when it was already at that end or the list is shorter than 2.
    std::optional<int> moveUp(int a);
    std::optional<int> moveDown(int a);
    // Draws the entries one by one into a new order; random() returns 0..32767
    // (the C library's rand in production). Does not mark the list modified.
    void shuffle(const std::function<int()>& random);

private:
    void autoSave();

    SettingsRecord& m_settings;
    Prompts& m_prompts;
    std::vector<std::string> m_entries;
    int m_current = -1;
    std::string m_fileName;
    bool m_modified = false;
};

} // namespace velkari
