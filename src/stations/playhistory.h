#pragma once
// The play history: when each track was last played (by play counter) and the
// user's rating of it, independent of stations. Saved in the MyStation data file.

#include <cstdint>
#include <vector>

namespace velkari {

class CStation;

struct PlayHistoryEntry
{
    int32_t lastPlayed = 0; // the play counter when the track last started
    int16_t trackId = 0;
    int16_t userRating = -1; // -1 when unrated
};

class PlayHistory
{
public:
    // Copies lastPlayed and userRating into the station's tracks; the last
    // matching entry wins.
    void ApplyHistory(CStation& station) const;
    // A track has just started: the first entry with the id gets the counter,
    // or a new unrated entry is appended.
    void TouchHistory(int trackId, int32_t playCounter);
    // Every entry with the id gets the rating; no entry is created.
    void SetHistoryRating(int trackId, int rating);
    // Drops unrated entries that no station's no-repeat window reaches back to
    // (kLongestNoRepeatWindow plays or more behind the counter); rated ones stay.
    void PruneHistory(int32_t playCounter);
    // The rating of the last entry for the track, or nothing (-1 stands for unrated).
    const PlayHistoryEntry* lastEntryFor(int trackId) const;

    std::vector<PlayHistoryEntry>& entries() { return m_entries; }
    const std::vector<PlayHistoryEntry>& entries() const { return m_entries; }

private:
    std::vector<PlayHistoryEntry> m_entries;
};

} // namespace velkari
