/*
 * Keeps a flat list of plays and ratings, searched linearly by track id, and copies it into a
 * station's tracks on request. An id may occur more than once: a rating goes to every match, a
 * play to the first, and readers take the last.
 */
#include "stations/playhistory.h"

#include "stations/station.h"

namespace velkari {

void PlayHistory::ApplyHistory(CStation& station) const
{
    for (auto& track : station.tracks) {
        for (const auto& e : m_entries) {
            if (e.trackId == track->trackId) {
                track->lastPlayed = e.lastPlayed;
                track->userRating = e.userRating;
            }
        }
    }
}

void PlayHistory::TouchHistory(int trackId, int32_t playCounter)
{
    for (auto& e : m_entries) {
        if (e.trackId == trackId) {
            e.lastPlayed = playCounter;
            return;
        }
    }
    m_entries.push_back({playCounter, static_cast<int16_t>(trackId), -1});
}

void PlayHistory::SetHistoryRating(int trackId, int rating)
{
    for (auto& e : m_entries)
        if (e.trackId == trackId)
            e.userRating = static_cast<int16_t>(rating);
}

void PlayHistory::PruneHistory(int32_t playCounter)
{
    std::size_t i = 0;
    while (i < m_entries.size()) {
        const auto& e = m_entries[i];
        // The subtraction is done in 64 bits because two distant 32-bit counters could overflow
        // it.
        if (e.userRating < 0 &&
            static_cast<int64_t>(playCounter) - e.lastPlayed >= kLongestNoRepeatWindow) {
            // Filling the gap with the last entry saves shifting the rest, but does not preserve
            // list order.
            m_entries[i] = m_entries.back();
            m_entries.pop_back(); // the moved entry is examined next
        } else {
            ++i;
        }
    }
}

const PlayHistoryEntry* PlayHistory::lastEntryFor(int trackId) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->trackId == trackId)
            return &*it;
    return nullptr;
}

} // namespace velkari
